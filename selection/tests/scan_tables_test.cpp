// The table scan through the demultiplexer interface, against a stand-in device serving
// hand-made sections: the order of requests, the filters, and every failure path.
#include <gtest/gtest.h>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "tools/ttxgen/transport.h"
#include "tests/support/fake_demux.h"
#include "tests/support/test_root.h"

namespace {

using namespace ttxgen;
using Bytes = std::vector<uint8_t>;

const Bytes kItalian = MakeTeletextDescriptor({{"ita", 2, 0x776}});

class ScanTablesTest : public testing::Test {
protected:
    int Scan()
    {
        testing::internal::CaptureStderr();
        const int result = app_.ScanTables();
        log_ = testing::internal::GetCapturedStderr();
        return result;
    }

    TestRoot root_;
    TezoApp app_;
    std::string log_;
};

TEST_F(ScanTablesTest, ReadsEveryPmtOnAFreshDescriptor)
{
    // Program 2 repeats program 1's teletext PID; program 3's PMT never comes; program 4's
    // filter is refused; program 5 has teletext of its own.
    FakeDemux demux(root_,
                    {{0x00, MakeProgramAssociation({{1, 0x100}, {0, 0x10}, {2, 0x101}, {3, 0x102}, {4, 0x103}, {5, 0x104}})},
                     {0x100, MakeProgramMap(1, {{0x06, 0x653, kItalian}})},
                     {0x101, MakeProgramMap(2, {{0x06, 0x653, kItalian}})},
                     {0x103, MakeProgramMap(4, {{0x06, 0x654, kItalian}})},
                     {0x104, MakeProgramMap(5, {{0x02, 0x200, {}}, {0x06, 0x655, kItalian}})}},
                    {}, {0x103});
    app_.programCount = 7;
    EXPECT_EQ(Scan(), 1);
    EXPECT_EQ(log_, "TezoApp: <read PMT>\nTezoApp: <DMX_SET_FILTER PMT>\n");
    ASSERT_EQ(app_.programCount, 2);
    EXPECT_EQ(app_.programs[0].pid, 0x653);
    EXPECT_EQ(app_.programs[0].programNumber, 1);
    EXPECT_EQ(app_.programs[1].pid, 0x655);
    EXPECT_EQ(app_.programs[1].programNumber, 5);

    // connection, operation, PID, filter byte 0
    struct Step {
        int connection;
        uint32_t op;
        uint32_t pid;
        uint8_t table;
    };
    const std::vector<Step> expected = {
        {1, kDemuxOpSetBufferSize, 0, 0},      {1, kDemuxOpSetSectionFilter, 0, 0x00},
        {1, kDemuxOpStop, 0, 0},               {2, kDemuxOpSetSectionFilter, 0x100, 0x02},
        {2, kDemuxOpStop, 0, 0},               {3, kDemuxOpSetSectionFilter, 0x101, 0x02},
        {3, kDemuxOpStop, 0, 0},               {4, kDemuxOpSetSectionFilter, 0x102, 0x02},
        {4, kDemuxOpStop, 0, 0},               {5, kDemuxOpSetSectionFilter, 0x103, 0x02},
        {5, kDemuxOpStop, 0, 0},               {6, kDemuxOpSetSectionFilter, 0x104, 0x02},
        {6, kDemuxOpStop, 0, 0},
    };
    const std::vector<SeenRequest> seen = demux.Requests();
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE("request " + std::to_string(i));
        EXPECT_EQ(seen[i].connection, expected[i].connection);
        EXPECT_EQ(seen[i].request.op, expected[i].op);
        if (expected[i].op == kDemuxOpSetBufferSize) {
            EXPECT_EQ(seen[i].request.value, 65536u);
        }
        if (expected[i].op != kDemuxOpSetSectionFilter)
            continue;
        const DemuxRequest& r = seen[i].request;
        EXPECT_EQ(r.pid, expected[i].pid);
        EXPECT_EQ(r.filter[0], expected[i].table);
        EXPECT_EQ(r.mask[0], 0xFF);
        for (int k = 1; k < 16; k++) {
            EXPECT_EQ(r.filter[k], 0);
            EXPECT_EQ(r.mask[k], 0);
        }
        EXPECT_EQ(r.timeoutMs, 5000u);
        EXPECT_EQ(r.flags, 7u);
    }
}

TEST_F(ScanTablesTest, DeviceFailuresEndTheScan)
{
    struct Case {
        const char* name;
        std::set<uint32_t> failingOps;
        std::set<int> failingFilterPids;
        bool patPresent;
        const char* log;
    };
    const Case cases[] = {
        {"buffer size refused", {kDemuxOpSetBufferSize}, {}, true, "TezoApp: <DMX_SET_BUFFERSIZE>\n"},
        {"PAT filter refused", {}, {0}, true, "TezoApp: <DMX_SET_FILTER PAT>\n"},
        {"no PAT", {}, {}, false, "TezoApp: <read PAT>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, Bytes> sections = {{0x100, MakeProgramMap(1, {{0x06, 0x653, kItalian}})}};
        if (c.patPresent)
            sections[0x00] = MakeProgramAssociation({{1, 0x100}});
        FakeDemux demux(root_, sections, c.failingOps, c.failingFilterPids);
        EXPECT_EQ(Scan(), 0);
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(app_.programCount, 0);
        unlink(root_.Path(TEZO_DEMUX_PATH).c_str());
    }
}

TEST_F(ScanTablesTest, NoDevice)
{
    app_.programCount = 3;
    EXPECT_EQ(Scan(), 0);
    EXPECT_EQ(log_, "TezoApp: <open DMX>\n");
    EXPECT_EQ(app_.programCount, 0);
}

TEST_F(ScanTablesTest, DeviceGoneBetweenPmtsKeepsTheRecordsSoFar)
{
    FakeDemux demux(root_,
                    {{0x00, MakeProgramAssociation({{1, 0x100}, {2, 0x101}})},
                     {0x100, MakeProgramMap(1, {{0x06, 0x653, kItalian}})},
                     {0x101, MakeProgramMap(2, {{0x06, 0x654, kItalian}})}},
                    {}, {}, 2);
    EXPECT_EQ(Scan(), 0);
    EXPECT_EQ(log_, "TezoApp: <open DMX>\n");
    ASSERT_EQ(app_.programCount, 1);
    EXPECT_EQ(app_.programs[0].programNumber, 1);
}

TEST_F(ScanTablesTest, OnlyTheNetworkEntryMeansNoTeletext)
{
    FakeDemux demux(root_, {{0x00, MakeProgramAssociation({{0, 0x10}})}});
    EXPECT_EQ(Scan(), 0);
    EXPECT_EQ(log_, "TezoApp: <no Teletext on TS found>\n");
    const std::vector<SeenRequest> seen = demux.Requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().request.op, kDemuxOpStop);
    EXPECT_EQ(seen.back().connection, 1);
}

// A multiplex whose only subtitles are DVB ones counts as found unless DVB subtitles are off.
TEST_F(ScanTablesTest, DvbSubtitlesOnlyAreFoundUnlessSwitchedOff)
{
    struct Case {
        int useDvbSubtitles;
        int result;
        const char* log;
    };
    const Case cases[] = {{1, 1, ""}, {2, 1, ""}, {0, 0, "TezoApp: <no Teletext on TS found>\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("UseDvbSubtitles " + std::to_string(c.useDvbSubtitles));
        SetDefaultSettings(&Settings);
        Settings.UseDvbSubtitles = c.useDvbSubtitles;
        FakeDemux demux(root_, {{0x00, MakeProgramAssociation({{1, 0x100}})},
                                {0x100, MakeProgramMap(1, {{0x06, 0x500, MakeSubtitlingDescriptor({{"fin", 0x10, 1, 2}})}})}});
        app_.subtitleStreamCount = 5;
        EXPECT_EQ(Scan(), c.result);
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(app_.programCount, 0);
        ASSERT_EQ(app_.subtitleStreamCount, 1);
        EXPECT_EQ(app_.subtitleStreams[0].pid, 0x500);
        EXPECT_EQ(app_.subtitleStreams[0].entries[0].ancillaryPage, 2);
        unlink(root_.Path(TEZO_DEMUX_PATH).c_str());
    }
}

}  // namespace
