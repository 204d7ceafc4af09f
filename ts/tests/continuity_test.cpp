// The continuity count of one PID: counting on, duplicates, packets without payload, gaps.
#include <gtest/gtest.h>

#include <vector>

#include "ts/continuity.h"
#include "ts/tests/packet_bytes.h"

namespace {

// A packet of only an adaptation field: it carries no payload and keeps the count.
Bytes FieldOnly(int continuity)
{
    // Adaptation field control 2 (0x20) means a field only, with no payload, on PID 0x100; a field
    // length of 183 fills the packet, followed by flags 0 and 0xFF stuffing.
    Bytes packet(kTsPacketSize, 0xFF);
    packet[0] = kTsSync;
    packet[1] = 0x01;
    packet[2] = 0x00;
    packet[3] = uint8_t(0x20 | continuity);
    packet[4] = 183;
    packet[5] = 0x00;
    return packet;
}

Bytes WithPayload(int continuity)
{
    return Packet(0x100, false, continuity, Bytes(184, 0));
}

TEST(ContinuityCounter, JudgesEachPacketByTheLastCount)
{
    using Step = ContinuityStep;
    // Each case is a run of packets on one PID and the step expected for each.
    const struct {
        const char* what;
        std::vector<Bytes> packets;
        std::vector<Step> steps;
    } cases[] = {
        {"counting on, across 15 to 0",
         {WithPayload(14), WithPayload(15), WithPayload(0)},
         {Step::kFirst, Step::kNext, Step::kNext}},
        {"a packet sent twice",
         {WithPayload(3), WithPayload(3), WithPayload(4)},
         {Step::kFirst, Step::kRepeat, Step::kNext}},
        {"a packet lost", {WithPayload(3), WithPayload(5), WithPayload(6)}, {Step::kFirst, Step::kGap, Step::kNext}},
        {"a field without payload keeps the count",
         {WithPayload(7), FieldOnly(7), WithPayload(8)},
         {Step::kFirst, Step::kNext, Step::kNext}},
        {"a field without payload that counts on",
         {WithPayload(7), FieldOnly(8), WithPayload(9)},
         {Step::kFirst, Step::kGap, Step::kNext}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh counter per case makes the first packet kFirst; in the last case FieldOnly(8) is
        // a gap but still becomes the last count, so 9 follows as kNext.
        ContinuityCounter counter;
        std::vector<Step> steps;
        for (const Bytes& packet : c.packets) {
            TsPacketInfo info;
            // ASSERT stops the case if a built packet does not parse.
            ASSERT_TRUE(ParseTsPacket(packet.data(), &info));
            steps.push_back(CountOn(&counter, info));
        }
        // Compares the whole sequence, so a wrong step shows under the case's name from
        // SCOPED_TRACE.
        EXPECT_EQ(c.steps, steps);
    }
}

}  // namespace
