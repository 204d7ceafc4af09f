// The demultiplexer of a running tezo-box, read through the worker's own demux calls:
// whole sections with valid CRC, timeouts, the teletext PES stream in 184-byte blocks,
// zaps between multiplexes, and damaged input.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "box/tests/running_box.h"
#include "platform/demux.h"
#include "ts/section_crc.h"

namespace {

// Opens a descriptor and sets a one-shot section filter on (pid, table id).
int OpenSectionFilter(int pid, uint8_t tableId, uint32_t timeoutMs)
{
    const int fd = DemuxOpen();
    if (fd < 0)
        return -1;
    SectionFilterParams params{};
    params.pid = uint16_t(pid);
    params.filter[0] = tableId;
    params.mask[0] = 0xFF;
    params.timeoutMs = timeoutMs;
    params.flags = kDemuxCheckCrc | kDemuxOneShot | kDemuxImmediateStart;
    if (DemuxSetBufferSize(fd, 65536) != 0 || DemuxSetSectionFilter(fd, &params) != 0) {
        DemuxClose(fd);
        return -1;
    }
    return fd;
}

// Reads one whole section; empty on failure.
std::vector<uint8_t> ReadSection(int pid, uint8_t tableId)
{
    const int fd = OpenSectionFilter(pid, tableId, 5000);
    std::vector<uint8_t> section(1024);
    const ssize_t length = fd < 0 ? -1 : DemuxRead(fd, section.data(), section.size());
    section.resize(length > 0 ? size_t(length) : 0);
    if (fd >= 0)
        DemuxClose(fd);
    return section;
}

void ExpectWholeSection(const std::vector<uint8_t>& s, uint8_t tableId)
{
    ASSERT_GE(s.size(), 12u);
    EXPECT_EQ(tableId, s[0]);
    EXPECT_EQ(s.size(), 3u + ((s[1] & 0x0F) << 8 | s[2])) << "a section comes out whole";
    EXPECT_EQ(0u, MpegCrc32(s.data(), s.size())) << "and with a valid CRC";
}

// The (program number, PMT PID) pairs of a PAT.
std::vector<std::pair<int, int>> Programs(const std::vector<uint8_t>& pat)
{
    std::vector<std::pair<int, int>> programs;
    for (size_t e = 8; e + 4 <= pat.size() - 4; e += 4)
        programs.emplace_back(pat[e] << 8 | pat[e + 1], (pat[e + 2] & 0x1F) << 8 | pat[e + 3]);
    return programs;
}

// Reads `blocks` reads of 184 bytes of the PID's PES stream and checks each 46-byte slot.
void ExpectTeletextBlocks(int pid, int blocks)
{
    const int fd = DemuxOpen();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, DemuxSetBufferSize(fd, 65536));
    ASSERT_EQ(0, DemuxSetPesFilter(fd, pid));
    int teletextUnits = 0;
    for (int b = 0; b < blocks; b++) {
        uint8_t block[184];
        ASSERT_EQ(184, DemuxRead(fd, block, sizeof block)) << "block " << b;
        for (int slot = 0; slot < 4; slot++) {
            const uint8_t* unit = block + slot * 46;
            if (slot == 0 && unit[0] == 0 && unit[1] == 0 && unit[2] == 1)
                continue;  // a PES header with its data_identifier fills the first slot
            EXPECT_TRUE(unit[0] == 0x02 || unit[0] == 0x03 || unit[0] == 0xFF)
                << "block " << b << " slot " << slot << " id " << int(unit[0]);
            if (unit[0] != 0xFF) {
                EXPECT_EQ(0x2C, unit[1]);
                teletextUnits++;
            }
        }
    }
    EXPECT_GT(teletextUnits, blocks);
    DemuxClose(fd);
}

TEST(BoxDemux, FrenchSampleTablesAndTeletext)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TestRoot root;
    RunningBox box(root, {french});
    ASSERT_TRUE(box.started()) << box.Log();

    const std::vector<uint8_t> pat = ReadSection(0, 0x00);
    ExpectWholeSection(pat, 0x00);
    const auto programs = Programs(pat);
    ASSERT_EQ(1u, programs.size());
    EXPECT_EQ(4006, programs[0].first);

    const std::vector<uint8_t> pmt = ReadSection(programs[0].second, 0x02);
    ExpectWholeSection(pmt, 0x02);
    EXPECT_EQ(4006, pmt[3] << 8 | pmt[4]);

    ExpectTeletextBlocks(1068, 24);
}

TEST(BoxDemux, TheClientToolReadsTablesAndTeletext)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TestRoot root;
    RunningBox box(root, {french});
    ASSERT_TRUE(box.started()) << box.Log();
    struct {
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {{"section", "0", "0"}, "section: table 0x00, 16 bytes, CRC good"},
        {{"section", "160", "2"}, "section: table 0x02, 94 bytes, CRC good"},
        {{"section", "999", "2", "200"}, "no section: Connection timed out"},
        {{"pes", "1068", "2"}, "184 bytes: [02 2c] [02 2c] [02 2c] [02 2c]"},
    };
    for (const auto& c : cases) {
        const std::string out = root.path() + "/client.out";
        std::vector<std::string> argv = {TEZO_DEMUX_CLIENT};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        int status = 0;
        ASSERT_TRUE(WaitForExit(SpawnProcess(argv, {"TEZO_ROOT=" + root.path()}, out), 20000, &status));
        EXPECT_NE(std::string::npos, ReadWholeFile(out).find(c.expected)) << ReadWholeFile(out);
        unlink(out.c_str());
    }
}

TEST(BoxDemux, TimeoutsRefusalsAndManyDescriptors)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TestRoot root;
    RunningBox box(root, {french});
    ASSERT_TRUE(box.started()) << box.Log();

    // A table on a PID that is not on air times out as the driver's read does.
    const int absent = OpenSectionFilter(999, 0x02, 300);
    ASSERT_GE(absent, 0);
    uint8_t buffer[1024];
    errno = 0;
    EXPECT_EQ(-1, DemuxRead(absent, buffer, sizeof buffer));
    EXPECT_EQ(ETIMEDOUT, errno);

    // The PMT filter passes table id 2 only: a filter for table 0 on the PMT PID never matches.
    const int wrongTable = OpenSectionFilter(160, 0x00, 300);
    ASSERT_GE(wrongTable, 0);
    errno = 0;
    EXPECT_EQ(-1, DemuxRead(wrongTable, buffer, sizeof buffer));
    EXPECT_EQ(ETIMEDOUT, errno);

    // A new filter on the same descriptor replaces the timed-out one.
    SectionFilterParams pat{};
    pat.mask[0] = 0xFF;
    pat.timeoutMs = 5000;
    pat.flags = 7;
    ASSERT_EQ(0, DemuxSetSectionFilter(absent, &pat));
    EXPECT_EQ(16, DemuxRead(absent, buffer, sizeof buffer));

    errno = 0;
    EXPECT_EQ(-1, DemuxSetPesFilter(wrongTable, 0x2000)) << "PID beyond 13 bits";
    EXPECT_EQ(EINVAL, errno);

    // A reader that goes away in the middle of a stream costs the box nothing.
    const int leaving = DemuxOpen();
    ASSERT_EQ(0, DemuxSetPesFilter(leaving, 1068));
    EXPECT_GT(DemuxRead(leaving, buffer, 184), 0);
    DemuxClose(leaving);

    DemuxClose(absent);
    DemuxClose(wrongTable);
    // The table scan and the reading thread hold descriptors at the same time.
    const int reader = DemuxOpen();
    ASSERT_EQ(0, DemuxSetPesFilter(reader, 1068));
    ExpectWholeSection(ReadSection(0, 0x00), 0x00);
    EXPECT_EQ(184, DemuxRead(reader, buffer, 184));
    EXPECT_EQ(0, DemuxStop(reader));
    DemuxClose(reader);
    EXPECT_EQ(200, box.Get("/control/zapto?getallpids")->status) << "still serving";
}

TEST(BoxDemux, TheDemuxDeliversTheMultiplexOfTheTunedService)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TEZO_REQUIRE_SAMPLE(italian, "test-018.ts");
    TestRoot root;
    RunningBox box(root, {french, italian});
    ASSERT_TRUE(box.started()) << box.Log();

    ASSERT_EQ(200, box.Post("/box/zap?sid=2&mux=1")->status);
    const std::vector<uint8_t> pat = ReadSection(0, 0x00);
    ExpectWholeSection(pat, 0x00);
    EXPECT_EQ(20u, Programs(pat).size()) << "the Italian PAT lists 20 programs";
    const std::vector<uint8_t> pmt = ReadSection(257, 0x02);
    ExpectWholeSection(pmt, 0x02);
    EXPECT_EQ(2, pmt[3] << 8 | pmt[4]);
}

TEST(BoxDemux, DamagedStreamIsReportedAndStillPlays)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TestRoot root;
    // Garbage between packets, a packet with a lying adaptation field, and a cut-off end.
    std::string stream = ReadWholeFile(french);
    const std::string garbage = "\x47\x12\x34garbage";
    stream.insert(188 * 40, garbage);
    const size_t lying = 188 * 60 + garbage.size();
    stream[lying + 3] = 0x30;
    stream[lying + 4] = char(0xC0);
    stream.resize(stream.size() - 100);
    const std::string damaged = root.path() + "/damaged.ts";
    std::ofstream(damaged, std::ios::binary) << stream;

    RunningBox box(root, {damaged});
    ASSERT_TRUE(box.started()) << box.Log();
    ExpectTeletextBlocks(1068, 8);
    EXPECT_TRUE(WaitForText(root.path() + "/box.log", "lost sync, 10 bytes skipped", 60000)) << box.Log();
    EXPECT_TRUE(WaitForText(root.path() + "/box.log", "damaged packet header dropped", 60000)) << box.Log();
}

}  // namespace
