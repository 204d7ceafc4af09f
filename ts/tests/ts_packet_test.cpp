// TS packet headers: the fields, the PCR, and the packets a demultiplexer cannot read.
#include <gtest/gtest.h>

#include "ts/tests/packet_bytes.h"
#include "ts/ts_packet.h"

namespace {

// A packet carrying only an adaptation field that fills it, with a PCR in its first six bytes
// after the flags.
TEST(TsPacket, ReadsPcrAndRejectsBrokenHeaders)
{
    Bytes p(kTsPacketSize, 0);
    p[0] = kTsSync;
    p[1] = 0x01;
    p[2] = 0x00;
    p[3] = 0x20;  // adaptation field only
    p[4] = 183;
    p[5] = 0x10;  // PCR flag
    // base 0x1_0000_0001, extension 5
    p[6] = 0x80;
    p[7] = 0;
    p[8] = 0;
    p[9] = 0;
    // 0x80 puts the base's lowest bit in bit 7. 0x7E sets the six reserved bits, and bit 0, the
    // extension's top bit, stays 0.
    p[10] = 0x80 | 0x7E;
    p[11] = 5;
    TsPacketInfo info;
    ASSERT_TRUE(ParseTsPacket(p.data(), &info));
    EXPECT_TRUE(info.hasPcr);
    // base = (0x80 << 25) | 1 = 0x100000001, extension = 5. The PCR is base * 300 + extension, in
    // 27 MHz ticks.
    EXPECT_EQ((0x100000001ull) * 300 + 5, info.pcr);
    // Control 10 carries no payload.
    EXPECT_EQ(nullptr, info.payload);

    // The length byte still reads 183, one more than a packet with a payload allows.
    p[3] = 0x30;  // with payload the field may take at most 182 bytes
    EXPECT_FALSE(ParseTsPacket(p.data(), &info));
    p[3] = 0x20;
    // Control is back to valid, so only the wrong sync byte makes the packet fail.
    p[0] = 0x48;
    EXPECT_FALSE(ParseTsPacket(p.data(), &info));
}

TEST(TsPacket, HeaderFieldsAndWhereThePayloadLies)
{
    // Packet places a 100-byte payload at 188 - 100 = 88. A 1-byte payload needs a 182-byte field,
    // so it sits at 4 + 1 + 182 = 187.
    const Bytes whole = Packet(0x1ABC, true, 9, Bytes(184, 0x11));
    const Bytes padded = Packet(0x0042, false, 15, Bytes(100, 0x22));
    const Bytes oneByte = Packet(0x0042, false, 3, Bytes(1, 0x33));
    const struct {
        const char* what;
        Bytes packet;
        int pid;
        bool payloadStart;
        int continuity;
        size_t payloadOffset;  // 0: no payload
        size_t payloadLength;
    } cases[] = {
        {"payload only", whole, 0x1ABC, true, 9, 4, 184},
        {"adaptation field of stuffing ahead", padded, 0x42, false, 15, 88, 100},
        {"the longest field that leaves a payload", oneByte, 0x42, false, 3, 187, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TsPacketInfo info;
        ASSERT_TRUE(ParseTsPacket(c.packet.data(), &info));
        EXPECT_EQ(c.pid, info.pid);
        // TsPid reads the same PID straight from the header bytes.
        EXPECT_EQ(c.pid, TsPid(c.packet.data()));
        EXPECT_EQ(c.payloadStart, info.payloadStart);
        EXPECT_EQ(c.continuity, info.continuity);
        EXPECT_FALSE(info.hasPcr);
        EXPECT_EQ(c.packet.data() + c.payloadOffset, info.payload);
        EXPECT_EQ(c.payloadLength, info.payloadLength);
    }
}

// A demultiplexer drops what it cannot trust or read; the PID is still there to count.
TEST(TsPacket, PacketsThatCannotBeReadAreRefused)
{
    // Each damage changes one byte of this packet with PID 0x100.
    const Bytes good = Packet(0x100, true, 0, Bytes(184, 0xB7));
    const struct {
        const char* what;
        size_t at;
        // 0x41 keeps the unit start bit and the PID's top bits, so only the error flag changes.
        uint8_t byte;
    } damages[] = {
        {"sync byte", 0, 0x00},
        {"transport error flag", 1, 0x80 | 0x41},
        {"scrambled with the even key", 3, 0x80 | 0x10},
        {"scrambled with the odd key", 3, 0xC0 | 0x10},
        {"reserved scrambling value", 3, 0x40 | 0x10},
        {"adaptation field beyond the packet", 3, 0x30},  // its length byte reads 183
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes packet = good;
        packet[d.at] = d.byte;
        TsPacketInfo info;
        // Set beforehand, so a failed parse can be seen to leave the info as it was.
        info.pid = -1;
        EXPECT_FALSE(ParseTsPacket(packet.data(), &info));
        EXPECT_EQ(-1, info.pid) << "left untouched";
        // TsPid reads the header bytes whether the packet is readable or not.
        EXPECT_EQ(0x100, TsPid(packet.data()));
    }
}

}  // namespace
