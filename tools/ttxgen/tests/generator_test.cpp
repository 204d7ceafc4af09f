// The stream generator's tables, PES framing and script errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/ttxgen/script.h"
#include "tools/ttxgen/transport.h"
#include "ts/section_crc.h"
#include "ts/ts_packet.h"

namespace {

using namespace ttxgen;

// Checks the bytes of a PMT and its teletext descriptor and the CRCs of PMT and PAT. Checks that
// teletext PES packets fill whole TS payloads behind a fixed 46-byte start, and that a PCR packet
// repeats the continuity counter. Checks that script errors quote the failing line with its
// number.
TEST(Generator, PmtCarriesTeletextEntriesWithMagazineEightAsZero)
{
    Service service;
    service.number = 0x0FA6;
    service.teletextPid = 0x42C;
    // Page 0x888 sends magazine 8 as 0, so the byte is 5 << 3 | 0 followed by 0x88; 0x100 gives 1
    // << 3 | 1 and 0x00.
    service.entries = {{"FRA", 5, 0x888}, {"fra", 2, 0x889}, {"ger", 1, 0x100}};
    const std::vector<uint8_t> pmt = MakePmtSection(service);
    // The CRC over a whole section, its own CRC included, is zero.
    EXPECT_EQ(MpegCrc32(pmt.data(), pmt.size()), 0u);
    EXPECT_EQ(pmt[0], 0x02);
    // section_length counts every byte after the first three.
    EXPECT_EQ((pmt[1] & 0x0F) << 8 | pmt[2], int(pmt.size()) - 3);
    const std::vector<uint8_t> descriptor = {0x56, 15,         'F',  'R', 'A', 5 << 3 | 0, 0x88,       'f', 'r',
                                             'a',  2 << 3 | 0, 0x89, 'g', 'e', 'r',        1 << 3 | 1, 0x00};
    // With one stream carrying one descriptor, the descriptor ends right before the four CRC
    // bytes.
    const std::vector<uint8_t> tail(pmt.end() - 4 - long(descriptor.size()), pmt.end() - 4);
    EXPECT_EQ(tail, descriptor);
    EXPECT_EQ(MpegCrc32(MakePatSection({service}).data(), MakePatSection({service}).size()), 0u);
}

TEST(Generator, PesPacketsAreWholeBlocksWithA46ByteHeader)
{
    // 3 units give 46 + 138 = 184 with no stuffing, 1 unit gives 92 and is padded to 184, and 4
    // units give 230, padded to 368.
    for (size_t units : {0u, 1u, 3u, 4u, 7u, 30u}) {
        std::vector<std::vector<uint8_t>> list(units, MakeDataUnit(Packet{}));
        const std::vector<uint8_t> pes = MakeTeletextPes(list, 90000);
        EXPECT_EQ(pes.size() % 184, 0u) << units;
        EXPECT_EQ(size_t(pes[4] << 8 | pes[5]), pes.size() - 6) << units;
        EXPECT_EQ(pes[8], 0x24);  // header ends at byte 45, data_identifier follows
        EXPECT_EQ(pes[45], 0x10);
        // Stuffing units start after the 46-byte start and the real units.
        for (size_t offset = 46 + 46 * units; offset < pes.size(); offset += 46)
            EXPECT_EQ(pes[offset], kUnitStuffing) << units;
    }
}

// A PCR packet has no payload: its counter must repeat the one before it (ISO/IEC 13818-1
// 2.4.3.3), else a reader counts a lost packet on a PID that also carries a stream.
TEST(Generator, ClockReferenceKeepsTheContinuityCount)
{
    FILE* out = tmpfile();
    ASSERT_NE(out, nullptr);
    TsWriter writer(out);
    const std::vector<uint8_t> pes = MakeTeletextPes({MakeDataUnit(Packet{}), MakeDataUnit(Packet{})}, 0);
    writer.WriteClockReference(0x42, 0);
    writer.WritePes(0x42, pes);
    writer.WriteClockReference(0x42, 9000);
    writer.WritePes(0x42, pes);
    ASSERT_TRUE(writer.ok());
    rewind(out);
    std::vector<int> counters;
    uint8_t packet[kTsPacketSize];
    TsPacketInfo info;
    while (fread(packet, 1, sizeof packet, out) == sizeof packet && ParseTsPacket(packet, &info))
        counters.push_back(info.continuity);
    fclose(out);
    // The first PCR repeats an unused counter, (0 + 15) & 15 = 15. The 138-byte PES fits one
    // packet with counter 0, the second PCR repeats 0, and the next PES takes 1.
    EXPECT_EQ(counters, (std::vector<int>{15, 0, 0, 1}));
}

TEST(Generator, ScriptErrorsNameTheLine)
{
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"pid 0x300\nheader XYZ\n", "line 2: cannot read \"header XYZ\""},
        {"teletext fra 2 888\n", "line 1: cannot read \"teletext fra 2 888\""},
        {"row 1 2 box\n", "line 1: cannot read \"row 1 2 box\""},
        {"bogus\n", "line 1: cannot read \"bogus\""},
    };
    for (const Case& c : cases) {
        FILE* out = tmpfile();
        std::string error;
        EXPECT_FALSE(RunScript(c.script, out, &error)) << c.script;
        EXPECT_EQ(error, c.error);
        fclose(out);
    }
}

}  // namespace
