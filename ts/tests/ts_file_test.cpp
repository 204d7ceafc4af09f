// The file reader: the packet grid found again after garbage, a cut-off end dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_root.h"
#include "ts/tests/packet_bytes.h"
#include "ts/ts_file.h"

namespace {

// The file holds packet a, 5 garbage bytes, packet b, then the first 100 bytes of a.
TEST(TsFileReader, FindsTheGridAgainAfterGarbageAndDropsACutOffEnd)
{
    TestRoot root;
    const std::string path = root.path() + "/damaged.ts";
    const Bytes a = Packet(0x10, true, 0, Bytes(184, 0xA1));
    const Bytes b = Packet(0x11, true, 0, Bytes(184, 0xB2));
    // Packet a is accepted because the garbage after it begins with 0x47. The two 0x47 garbage
    // bytes are rejected because the byte 188 later, inside b, is 0xB2.
    const Bytes all = Join({a, Bytes{0x47, 1, 2, 0x47, 5}, b, Slice(a, 0, 100)});
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(all.data(), 1, all.size(), f);
    fclose(f);

    TsFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    uint8_t packet[kTsPacketSize];
    ASSERT_TRUE(reader.Next(packet));
    EXPECT_EQ(a, Bytes(packet, packet + kTsPacketSize));
    ASSERT_TRUE(reader.Next(packet));
    EXPECT_EQ(b, Bytes(packet, packet + kTsPacketSize));
    // The 5 garbage bytes are counted while b is found.
    EXPECT_EQ(5u, reader.TakeSkippedBytes());
    EXPECT_FALSE(reader.Next(packet));
    // The cut-off tail is shorter than a packet and is counted as skipped when Next returns false.
    EXPECT_EQ(100u, reader.TakeSkippedBytes());
    // After a rewind, reading starts again at the first byte of the file.
    reader.Rewind();
    ASSERT_TRUE(reader.Next(packet));
    EXPECT_EQ(a, Bytes(packet, packet + kTsPacketSize));
}

}  // namespace
