// TS packet headers: the PCR, and headers that cannot be read.
#include <gtest/gtest.h>

#include "ts/tests/packet_bytes.h"
#include "ts/ts_packet.h"

namespace {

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
    p[6] = 0x80; p[7] = 0; p[8] = 0; p[9] = 0; p[10] = 0x80 | 0x7E; p[11] = 5;
    TsPacketInfo info;
    ASSERT_TRUE(ParseTsPacket(p.data(), &info));
    EXPECT_TRUE(info.hasPcr);
    EXPECT_EQ((0x100000001ull) * 300 + 5, info.pcr);
    EXPECT_EQ(nullptr, info.payload);

    p[3] = 0x30;  // with payload the field may take at most 182 bytes
    EXPECT_FALSE(ParseTsPacket(p.data(), &info));
    p[3] = 0x20;
    p[0] = 0x48;
    EXPECT_FALSE(ParseTsPacket(p.data(), &info));
}

} // namespace
