// The section CRC: the standard's check value, and a whole section checking to 0.
#include <gtest/gtest.h>

#include "ts/section_crc.h"
#include "ts/tests/packet_bytes.h"

namespace {

TEST(MpegCrc32, MatchesTheCheckValueAndValidatesWholeSections)
{
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(0x0376E6E7u, MpegCrc32(check, sizeof check));
    Bytes section = Section(0x02, 40, 0x11);
    EXPECT_EQ(0u, MpegCrc32(section.data(), section.size()));
    section[20] ^= 1;
    EXPECT_NE(0u, MpegCrc32(section.data(), section.size()));
}

}  // namespace
