// The table scan through the demultiplexer interface, against a stand-in device serving
// hand-made sections: the order of requests, the filters, and every failure path.
#include <gtest/gtest.h>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "selection/table_reads.h"
#include "tests/support/fake_demux.h"
#include "tests/support/test_root.h"
#include "tools/ttxgen/transport.h"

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

// The section filter of every PMT request: table id 2 and the program number exactly (the
// filter's bytes after the first skip the two length bytes), CRC, one-shot, at once, and a
// time-out no longer than the scan's.
void ExpectPmtFilter(const DemuxRequest& r, int program)
{
    const uint8_t filter[3] = {0x02, uint8_t(program >> 8), uint8_t(program)};
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(r.filter[k], k < 3 ? filter[k] : 0) << k;
        EXPECT_EQ(r.mask[k], k < 3 ? 0xFF : 0) << k;
    }
    EXPECT_GT(r.timeoutMs, 0u);
    EXPECT_LE(r.timeoutMs, 5000u);
    EXPECT_EQ(r.flags, 7u);
}

TEST_F(ScanTablesTest, ReadsEveryPmtOnAFreshDescriptor)
{
    // Program 2 shares program 1's teletext PID with pages of its own; program 3's PMT never
    // comes; program 4's filter is refused; program 5 has teletext of its own.
    FakeDemux demux(
        root_,
        {{0x00, MakeProgramAssociation({{1, 0x100}, {0, 0x10}, {2, 0x101}, {3, 0x102}, {4, 0x103}, {5, 0x104}})},
         {0x100, MakeProgramMap(1, {{0x06, 0x653, kItalian}})},
         {0x101, MakeProgramMap(2, {{0x06, 0x653, MakeTeletextDescriptor({{"ita", 2, 0x777}})}})},
         {0x103, MakeProgramMap(4, {{0x06, 0x654, kItalian}})},
         {0x104, MakeProgramMap(5, {{0x02, 0x200, {}}, {0x06, 0x655, kItalian}})}},
        {}, {0x103});
    app_.programCount = 7;
    EXPECT_EQ(Scan(), 1);
    EXPECT_EQ(log_, "TezoApp: <DMX_SET_FILTER PMT>\nTezoApp: <read PMT>\n");
    ASSERT_EQ(app_.programCount, 3);
    const int expected[][3] = {{0x653, 1, 0x776}, {0x653, 2, 0x777}, {0x655, 5, 0x776}};
    for (int r = 0; r < 3; r++) {
        EXPECT_EQ(app_.programs[r].pid, expected[r][0]);
        EXPECT_EQ(app_.programs[r].programNumber, expected[r][1]);
        EXPECT_EQ(app_.programs[r].entries[0].page, expected[r][2]);
    }

    // The PAT on the first descriptor, with the buffer size; then each PMT on one of its own,
    // every one stopped.
    const std::vector<SeenRequest> seen = demux.Requests();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].request.op, kDemuxOpSetBufferSize);
    EXPECT_EQ(seen[0].request.value, 65536u);
    EXPECT_EQ(seen[1].request.op, kDemuxOpSetSectionFilter);
    EXPECT_EQ(seen[1].request.pid, 0u);
    EXPECT_EQ(seen[1].request.timeoutMs, 5000u);
    std::map<uint32_t, int> connectionOfPid;
    std::map<int, int> stops;
    for (const SeenRequest& r : seen) {
        if (r.request.op == kDemuxOpStop)
            stops[r.connection]++;
        if (r.request.op != kDemuxOpSetSectionFilter || r.request.pid == 0)
            continue;
        SCOPED_TRACE("PMT PID " + std::to_string(r.request.pid));
        ExpectPmtFilter(r.request, int(r.request.pid) - 0xFF);
        EXPECT_NE(r.connection, 1);
        EXPECT_EQ(connectionOfPid.count(r.request.pid), 0u) << "one filter per PMT";
        connectionOfPid[r.request.pid] = r.connection;
    }
    EXPECT_EQ(connectionOfPid.size(), 5u);
    for (int connection = 1; connection <= 6; connection++)
        EXPECT_EQ(stops[connection], 1) << "connection " << connection;
}

// The page choice needs the current service's PMT only: when the PAT lists it, no other is
// asked for, so programs whose PMT never comes cannot hold up a zap.
TEST_F(ScanTablesTest, TheCurrentServicesPmtAlone)
{
    std::map<int, Bytes> sections = {{0x00, MakeProgramAssociation({{1, 0x101}, {2, 0x102}, {3, 0x103}})}};
    for (int program = 1; program <= 3; program++)
        sections[0x100 + program] = MakeProgramMap(program, {{0x06, 0x600 + program, kItalian}});
    struct Case {
        const char* name;
        int serviceId;
        std::vector<int> programs;  // of the records, in order
    };
    const Case cases[] = {
        {"a listed service", 2, {2}},
        {"a service the PAT does not list", 7, {1, 2, 3}},
        {"no service (a recording played back)", 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDemux demux(root_, sections);
        app_.serviceId = c.serviceId;
        EXPECT_EQ(Scan(), 1);
        std::vector<int> programs;
        for (int r = 0; r < app_.programCount; r++)
            programs.push_back(app_.programs[r].programNumber);
        EXPECT_EQ(programs, c.programs);
        int pmtFilters = 0;
        for (const SeenRequest& r : demux.Requests())
            pmtFilters += r.request.op == kDemuxOpSetSectionFilter && r.request.pid != 0;
        EXPECT_EQ(pmtFilters, int(c.programs.size()));
        unlink(root_.Path(TEZO_DEMUX_PATH).c_str());
    }
}

// Some multiplexes send several programs' PMTs on one PID: each program is read by its own
// number, not taken from whichever PMT comes first on the PID.
TEST_F(ScanTablesTest, ProgramsSharingAPmtPid)
{
    FakeDemux demux(root_, {{0x00, MakeProgramAssociation({{1, 0x100}, {2, 0x100}})},
                            {0x100, MakeProgramMap(1, {{0x06, 0x653, kItalian}})}});
    demux.AddSection(0x100, MakeProgramMap(2, {{0x06, 0x654, MakeTeletextDescriptor({{"ita", 2, 0x777}})}}));
    const struct {
        int serviceId;
        std::vector<int> pids;
    } cases[] = {{2, {0x654}}, {1, {0x653}}, {0, {0x653, 0x654}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serviceId);
        app_.serviceId = c.serviceId;
        EXPECT_EQ(Scan(), 1);
        std::vector<int> pids;
        for (int r = 0; r < app_.programCount; r++)
            pids.push_back(app_.programs[r].pid);
        EXPECT_EQ(pids, c.pids);
    }
}

// A PAT that lists programs whose PMTs nobody sends, ahead of those that are sent: the scan
// reads them together within one time-out, so the later ones are still read, and each missing
// one is told once.
TEST_F(ScanTablesTest, MissingPmtsShareOneTimeOut)
{
    const int kMissing = 3 * kParallelPmtReads / 2;
    std::map<int, Bytes> sections;
    std::vector<std::pair<int, int>> pat;
    std::set<int> silent;
    for (int program = 1; program <= kMissing; program++) {
        pat.push_back({program, 0x100 + program});
        silent.insert(0x100 + program);
    }
    for (int program : {kMissing + 1, kMissing + 2}) {
        pat.push_back({program, 0x100 + program});
        sections[0x100 + program] = MakeProgramMap(program, {{0x06, 0x653, kItalian}});
    }
    sections[0x00] = MakeProgramAssociation(pat);
    FakeDemux demux(root_, sections);
    demux.KeepSilentOn(silent);
    app_.serviceId = -1;
    EXPECT_EQ(Scan(), 1);
    ASSERT_EQ(app_.programCount, 2);
    EXPECT_EQ(app_.programs[0].programNumber, kMissing + 1);
    EXPECT_EQ(app_.programs[1].programNumber, kMissing + 2);
    std::string told;
    for (int i = 0; i < kMissing; i++)
        told += "TezoApp: <read PMT>\n";
    EXPECT_EQ(log_, told);

    // Filters overlap: more than one is open at a time, never more than the limit.
    int open = 0, mostOpen = 0;
    for (const SeenRequest& r : demux.Requests()) {
        if (r.request.op == kDemuxOpSetSectionFilter && r.request.pid != 0)
            mostOpen = std::max(mostOpen, ++open);
        else if (r.request.op == kDemuxOpStop && r.connection != 1)
            open--;
    }
    EXPECT_EQ(mostOpen, kParallelPmtReads);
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
        FakeDemux demux(root_,
                        {{0x00, MakeProgramAssociation({{1, 0x100}})},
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
