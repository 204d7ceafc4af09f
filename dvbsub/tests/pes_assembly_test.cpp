// Whole PES packets out of a PES filter's reads: any piece size, bytes before a start code,
// packets of other streams or without a length, packets cut short by lost data, lengths that
// claim too much, and starts that pixel data only looks like.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dvbsub/pes_assembly.h"
#include "tools/dvbsubgen/segments.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A DVB subtitle packet of one object segment whose `body` bytes count up from `fill`.
Bytes Packet(size_t body, uint8_t fill)
{
    Bytes content(body);
    for (size_t i = 0; i < body; i++)
        content[i] = uint8_t(fill + i);
    return dvbsubgen::SubtitlePes({dvbsubgen::Segment(0x13, 1, content)}, 90000);
}

Bytes Joined(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Cut(const Bytes& packet, size_t kept)
{
    return Bytes(packet.begin(), packet.begin() + kept);
}

Bytes Without(const Bytes& packet, size_t at, size_t lost)
{
    Bytes damaged = packet;
    damaged.erase(damaged.begin() + at, damaged.begin() + at + lost);
    return damaged;
}

Bytes WithLength(const Bytes& packet, size_t declared)
{
    Bytes changed = packet;
    changed[4] = uint8_t((declared - 6) >> 8);
    changed[5] = uint8_t(declared - 6);
    return changed;
}

// `inner` written over the packet's segment body from byte `at` of the body on.
Bytes Holding(const Bytes& packet, size_t at, const Bytes& inner)
{
    Bytes changed = packet;
    std::copy(inner.begin(), inner.end(), changed.begin() + 22 + at);
    return changed;
}

// A start code with a plausible header and PTS, declaring `declared` bytes, then nothing a
// subtitle packet holds.
Bytes LookAlike(size_t declared)
{
    const Bytes start = {0x00, 0x00, 0x01, 0xBD, 0, 0, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01, 0x77};
    return WithLength(start, declared);
}

// Feeds `stream` in pieces of `piece` bytes and returns every packet handed out.
std::vector<Bytes> Assemble(const Bytes& stream, size_t piece)
{
    std::unique_ptr<DvbSubPesAssembler> assembler(new DvbSubPesAssembler);
    DvbSubAssemblerReset(assembler.get());
    std::vector<Bytes> packets;
    for (size_t at = 0; at < stream.size(); at += piece) {
        DvbSubAssemblerPush(assembler.get(), stream.data() + at, std::min(piece, stream.size() - at));
        const uint8_t* pes;
        size_t length;
        while (DvbSubAssemblerNext(assembler.get(), &pes, &length))
            packets.emplace_back(pes, pes + length);
    }
    return packets;
}

// What a failure shows of each packet: its length and its first data byte.
std::vector<std::string> Described(const std::vector<Bytes>& packets)
{
    std::vector<std::string> described;
    for (const Bytes& packet : packets)
        described.push_back(std::to_string(packet.size()) + " bytes from " +
                            std::to_string(packet.size() > 22 ? packet[22] : -1));
    return described;
}

const Bytes kSmall = Packet(20, 0x10);
const Bytes kLong = Packet(1000, 0x30);      // spans several TS packets
const Bytes kLongest = Packet(65518, 0x50);  // a length field of 65535
const Bytes kNext = Packet(40, 0x70);
const Bytes kLast = Packet(60, 0x90);
const size_t kPieces[] = {1, 7, 184, 4096, 1 << 20};

TEST(PesAssembly, PacketsComeOutWholeWhateverTheReadsCutThem)
{
    ASSERT_EQ(kLongest.size(), kDvbSubMaxPesBytes);
    const Bytes stream = Joined({kSmall, kLong, kLongest, kLast});
    for (const size_t piece : kPieces) {
        SCOPED_TRACE(piece);
        const std::vector<Bytes> packets = Assemble(stream, piece);
        EXPECT_EQ(Described(packets), Described({kSmall, kLong, kLongest, kLast}));
        EXPECT_TRUE(packets == (std::vector<Bytes>{kSmall, kLong, kLongest, kLast}));
    }
}

struct AssemblyCase {
    const char* what;
    Bytes stream;
    std::vector<Bytes> packets;
};

void CheckCases(const std::vector<AssemblyCase>& cases)
{
    for (const AssemblyCase& c : cases) {
        for (const size_t piece : kPieces) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            const std::vector<Bytes> packets = Assemble(c.stream, piece);
            EXPECT_EQ(Described(packets), Described(c.packets));
            EXPECT_TRUE(packets == c.packets) << "the packets differ in their bytes";
        }
    }
}

TEST(PesAssembly, SkipsWhatIsNoSubtitlePacket)
{
    Bytes video = kNext;
    video[3] = 0xE0;
    Bytes noFlagMarker = kNext;
    noFlagMarker[6] = 0x41;
    CheckCases({
        {"bytes before the first start code", Joined({{0x47, 0x00, 0x00, 0x01, 0x00}, kSmall, kLast}), {kSmall, kLast}},
        {"a start code cut off at the front", Joined({{0x00, 0x01, 0xBD, 0x00, 0x03}, kSmall, kLast}), {kSmall, kLast}},
        {"a video packet", Joined({kSmall, video, kLast}), {kSmall, kLast}},
        {"a packet without a length",
         Joined({kSmall, {0x00, 0x00, 0x01, 0xBD, 0x00, 0x00, 0x80}, kLast}),
         {kSmall, kLast}},
        {"a padding packet", Joined({kSmall, {0x00, 0x00, 0x01, 0xBE, 0x00, 0x01, 0xFF}, kLast}), {kSmall, kLast}},
        {"a header without its '10' marker", Joined({kSmall, noFlagMarker, kLast}), {kSmall, kLast}},
    });
}

// What air and demultiplexers do to a packet costs that packet only: the next whole one
// comes out as sent.
TEST(PesAssembly, ADamagedPacketCostsOnlyItself)
{
    Bytes brokenInside = kLong;
    brokenInside[16] = 0x0E;  // the segment's sync byte
    CheckCases({
        {"cut off, a whole packet after it", Joined({kSmall, Cut(kLong, 500), kNext, kLast}), {kSmall, kNext, kLast}},
        {"a TS packet lost in the middle",
         Joined({kSmall, Without(kLong, 200, 184), kNext, kLast}),
         {kSmall, kNext, kLast}},
        {"two cut off in a row", Joined({kSmall, Cut(kLong, 700), Cut(kLong, 300), kLast}), {kSmall, kLast}},
        {"a length field claiming 64 KB",
         Joined({kSmall, WithLength(kLong, kDvbSubMaxPesBytes), kNext, kLast}),
         {kSmall, kNext, kLast}},
        {"a length field ending inside the next packet",
         Joined({kSmall, WithLength(kLong, kLong.size() + 10), kNext, kLast}),
         {kSmall, kNext, kLast}},
        {"garbage between packets",
         Joined({kSmall, {0x00, 0x00, 0x00, 0x01, 0xBD, 0x00, 0x00, 0x01, 0x47, 0xFF}, kNext, kLast}),
         {kSmall, kNext, kLast}},
        {"broken inside but whole: the decoder's to judge",
         Joined({kSmall, brokenInside, kLast}),
         {kSmall, brokenInside, kLast}},
        {"broken inside, and nothing after it yet", Joined({kSmall, brokenInside}), {kSmall, brokenInside}},
    });
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// A stream damaged again and again must not fill the receiver's log in RAM.
TEST(PesAssembly, PacketsCutShortAreLoggedOncePerStream)
{
    const Bytes stream = Joined({Cut(kLong, 300), kNext, Cut(kLong, 500), kNext, Cut(kLong, 700), kLast});
    std::unique_ptr<DvbSubPesAssembler> assembler(new DvbSubPesAssembler);
    testing::internal::CaptureStderr();
    for (int start = 0; start < 2; start++) {
        DvbSubAssemblerReset(assembler.get());
        for (int pass = 0; pass < 3; pass++) {
            DvbSubAssemblerPush(assembler.get(), stream.data(), stream.size());
            const uint8_t* pes;
            size_t length;
            while (DvbSubAssemblerNext(assembler.get(), &pes, &length)) {
            }
        }
    }
    EXPECT_EQ(Count(testing::internal::GetCapturedStderr(), "DVB subtitle PES cut short"), 2);
}

// Pixel data may hold a start code with a plausible header; only a whole packet behind it
// that is framed as a subtitle packet ends the packet it sits in.
TEST(PesAssembly, StartLookAlikesInsidePackets)
{
    const Bytes shortLookAlike = Holding(kLong, 100, LookAlike(200));
    const Bytes longLookAlike = Holding(kLong, 900, LookAlike(5000));
    Bytes manyLookAlikes = kLong;
    for (size_t at = 10; at < 700; at += 60)
        manyLookAlikes = Holding(manyLookAlikes, at, LookAlike(300));
    // Each look-alike resolves once its 300 bytes have arrived; the packets after them come
    // out as soon as the look-alikes in view leave room to find them.
    std::vector<Bytes> trailing;
    for (int i = 0; i < 12; i++)
        trailing.push_back(Packet(40, uint8_t(0x20 * i)));
    std::vector<Bytes> afterMany = {kSmall};
    afterMany.insert(afterMany.end(), trailing.begin(), trailing.end());
    CheckCases({
        {"a look-alike ending inside the packet",
         Joined({kSmall, shortLookAlike, kLast}),
         {kSmall, shortLookAlike, kLast}},
        {"a look-alike running past the packet's end",
         Joined({kSmall, longLookAlike, kLast}),
         {kSmall, longLookAlike, kLast}},
        {"a cut-off packet's look-alike does not hold back the next packet",
         Joined({kSmall, Cut(longLookAlike, 950), kNext, kLast}),
         {kSmall, kNext, kLast}},
        {"more look-alikes than are kept in view", Joined({kSmall, Cut(manyLookAlikes, 720), Joined(trailing)}),
         afterMany},
    });
}

}  // namespace
