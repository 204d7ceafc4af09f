// The system time counter of a running tezo-box, asked through the worker's own demux calls:
// it follows the PCR (or, without one, the PTS) of the tuned multiplex's stream, jumps back
// when the file loops, and is an error without a clock or with --no-stc (where /box/state still
// tells the picture's clock). Audio is tapped like any PES.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <poll.h>

#include "box/stc_clocks.h"
#include "box/tests/running_box.h"
#include "platform/demux.h"
#include "tools/dvbsubgen/stream.h"
#include "tools/ttxgen/clocked.h"
#include "tools/ttxgen/demo.h"
#include "ts/pes_header.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kSubtitlePid = 0x500;
const int kAudioPid = 0x502;
const int64_t kSecond = 90000;

// Six seconds of DVB subtitles: a PCR and an audio frame every half second, an empty display
// set at 1, 3 and 5 s.
std::string WriteSubtitleFile(const TestRoot& root)
{
    const std::string path = root.path() + "/subtitles.ts";
    dvbsubgen::SubtitleService service;
    service.pid = kSubtitlePid;
    service.audioPid = kAudioPid;
    service.entries = {{"deu", 0x10, 1, 1}};
    std::vector<dvbsubgen::TimedSet> sets;
    for (int64_t pts : {1 * kSecond, 3 * kSecond, 5 * kSecond})
        sets.push_back({pts, {dvbsubgen::EndOfDisplaySetSegment(1)}});
    FILE* out = fopen(path.c_str(), "wb");
    const bool written = out != nullptr && dvbsubgen::WriteSubtitleStream(out, service, sets, 6 * kSecond);
    return out != nullptr && fclose(out) == 0 && written ? path : "";
}

// Four seconds of the teletext demo: PES packets a second apart from PTS 1 s, and no PCR.
std::string WriteDemoFile(const TestRoot& root)
{
    const std::string path = root.path() + "/demo.ts";
    FILE* out = fopen(path.c_str(), "wb");
    const bool written = out != nullptr && ttxgen::WriteDemoStream(out, 4);
    return out != nullptr && fclose(out) == 0 && written ? path : "";
}

// The tables of one teletext service and nothing else: no clock at all.
std::string WriteTablesFile(const TestRoot& root)
{
    const std::string path = root.path() + "/tables.ts";
    FILE* out = fopen(path.c_str(), "wb");
    ttxgen::TsWriter writer(out);
    for (int i = 0; out != nullptr && i < 20; i++)
        writer.WriteTables({ttxgen::Service()});
    return out != nullptr && fclose(out) == 0 && writer.ok() ? path : "";
}

int OpenTap(int pid)
{
    const int fd = DemuxOpen();
    if (fd >= 0 && (DemuxSetBufferSize(fd, 65536) != 0 || DemuxSetPesFilter(fd, pid) != 0)) {
        DemuxClose(fd);
        return -1;
    }
    return fd;
}

// The next piece the tap delivers before the deadline; empty when none came.
std::vector<uint8_t> NextPiece(int fd, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p = {fd, POLLIN, 0};
    std::vector<uint8_t> piece(184);
    const ssize_t length = left > 0 && poll(&p, 1, int(left)) == 1 ? DemuxRead(fd, piece.data(), piece.size()) : -1;
    piece.resize(length > 0 ? size_t(length) : 0);
    return piece;
}

// The PTS of the next PES packet starting on the tap before the deadline, or -1.
int64_t NextPesPts(int fd, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        const std::vector<uint8_t> piece = NextPiece(fd, deadline);
        uint64_t pts;
        if (ReadPesPts(piece.data(), piece.size(), &pts))
            return int64_t(pts);
    }
    return -1;
}

// Whether the tuned multiplex delivers its PAT within ten seconds.
bool PatOnAir()
{
    const int fd = DemuxOpen();
    SectionFilterParams pat{};
    pat.mask[0] = 0xFF;
    pat.timeoutMs = 10000;
    pat.flags = kDemuxCheckCrc | kDemuxOneShot | kDemuxImmediateStart;
    uint8_t section[1024];
    const bool read = fd >= 0 && DemuxSetSectionFilter(fd, &pat) == 0 && DemuxRead(fd, section, sizeof section) > 0;
    if (fd >= 0)
        DemuxClose(fd);
    return read;
}

int64_t ReadStc(int fd)
{
    uint64_t stc;
    return DemuxGetStc(fd, &stc) == 0 ? int64_t(stc) : -1;
}

// The value of "key" in the box's state, as written.
std::string JsonValue(const std::string& json, const std::string& key)
{
    const std::string tag = "\"" + key + "\":";
    const size_t at = json.find(tag);
    if (at == std::string::npos)
        return "";
    const size_t start = at + tag.size();
    return json.substr(start, json.find_first_of(",}", start) - start);
}

struct Reading {
    int64_t pts;  // of a PES packet just delivered
    int64_t stc;  // asked for right after it
};

// Readings after each PES packet on the tap until the stream has started over and one more
// packet came after that (its index in *restart), or the deadline passed.
std::vector<Reading> ReadAcrossALoop(int tap, int clock, size_t* restart)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(40);
    std::vector<Reading> readings;
    *restart = 0;
    while (*restart == 0) {
        const int64_t pts = NextPesPts(tap, deadline);
        if (pts < 0)
            break;
        readings.push_back({pts, ReadStc(clock)});
        if (readings.size() > 1 && pts < readings[readings.size() - 2].pts)
            *restart = readings.size() - 1;
    }
    return readings;
}

struct ClockCase {
    const char* what;
    int mux;
    int sid;
    int pid;
};

TEST(BoxStc, FollowsTheClockOfTheTunedMultiplexAndJumpsBackWhenItLoops)
{
    TestRoot root;
    const std::string subtitles = WriteSubtitleFile(root);
    const std::string demo = WriteDemoFile(root);
    ASSERT_FALSE(subtitles.empty() || demo.empty());
    RunningBox box(root, {subtitles, demo});
    ASSERT_TRUE(box.started()) << box.Log();
    const ClockCase cases[] = {
        {"the PCR of a subtitle stream", 0, 1, kSubtitlePid},
        {"the PTS of a stream without PCR", 1, 101, 0x201},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zap = "/box/zap?sid=" + std::to_string(c.sid) + "&mux=" + std::to_string(c.mux);
        ASSERT_EQ(200, box.Post(zap)->status);
        const int tap = OpenTap(c.pid);
        const int clock = DemuxOpen();
        ASSERT_GE(tap, 0);
        ASSERT_GE(clock, 0);
        size_t restart = 0;
        const std::vector<Reading> readings = ReadAcrossALoop(tap, clock, &restart);
        DemuxClose(tap);
        DemuxClose(clock);
        ASSERT_GT(restart, 0u) << "the file never started over";

        // A PES packet goes on air when the clock reaches its PTS; the next comes a second or
        // two later, so a counter read at once lies between.
        bool runsOn = false;
        for (const Reading& r : readings) {
            ASSERT_GE(r.stc, 0);
            EXPECT_GE(StcDifference(uint64_t(r.stc), uint64_t(r.pts)), 0) << "PTS " << r.pts << " STC " << r.stc;
            EXPECT_LT(StcDifference(uint64_t(r.stc), uint64_t(r.pts)), 2 * kSecond)
                << "PTS " << r.pts << " STC " << r.stc;
            runsOn = runsOn || r.stc != r.pts;
        }
        EXPECT_TRUE(runsOn) << "between clock references the counter runs on";
        EXPECT_LT(readings[restart].stc, readings[restart - 1].stc) << "back with the file's first clock reference";
    }
}

TEST(BoxStc, AudioIsTappedLikeAnyPesWithThePtsTheClockPassed)
{
    TestRoot root;
    const std::string subtitles = WriteSubtitleFile(root);
    ASSERT_FALSE(subtitles.empty());
    RunningBox box(root, {subtitles});
    ASSERT_TRUE(box.started()) << box.Log();
    const int tap = OpenTap(kAudioPid);
    const int clock = DemuxOpen();
    ASSERT_GE(tap, 0);
    ASSERT_GE(clock, 0);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    // Each audio packet whole, in pieces of one packet: 398 bytes.
    std::vector<size_t> sizes;
    while (sizes.size() < 4 && Clock::now() < deadline) {
        const std::vector<uint8_t> piece = NextPiece(tap, deadline);
        uint64_t pts;
        if (ReadPesPts(piece.data(), piece.size(), &pts)) {
            EXPECT_EQ(0xC0, piece[3]) << "an MPEG audio stream";
            // Sent 60 ms before its PTS, as on air; the box hands out what lies between two
            // clock references (half a second apart here) when the first is due.
            const int64_t stcAhead = StcDifference(uint64_t(ReadStc(clock)), pts);
            EXPECT_GE(stcAhead, -(ttxgen::ClockPlan().audioLead + kSecond / 2));
            EXPECT_LE(stcAhead, 2 * kSecond);
            sizes.push_back(0);
        }
        if (!sizes.empty())
            sizes.back() += piece.size();
    }
    DemuxClose(tap);
    DemuxClose(clock);
    ASSERT_EQ(4u, sizes.size());
    for (size_t i = 0; i + 1 < sizes.size(); i++)
        EXPECT_EQ(398u, sizes[i]) << "packet " << i;
}

TEST(BoxStc, TheStateTellsTheClockAndHowFarTheLatestOsdChangeWasFromItsSubtitle)
{
    TestRoot root;
    const std::string subtitles = WriteSubtitleFile(root);
    ASSERT_FALSE(subtitles.empty());
    RunningBox box(root, {subtitles});
    ASSERT_TRUE(box.started()) << box.Log();
    ASSERT_TRUE(PatOnAir());
    const int clock = DemuxOpen();
    ASSERT_GE(clock, 0);
    // The state's counter lies between two asked for around it; a loop of the file between
    // them makes another try.
    bool ordered = false;
    for (int attempt = 0; attempt < 5 && !ordered; attempt++) {
        const int64_t before = ReadStc(clock);
        const std::string state = box.Get("/box/state")->body;
        const int64_t after = ReadStc(clock);
        ASSERT_GE(before, 0);
        if (after < before)
            continue;
        EXPECT_LE(before, std::stoll(JsonValue(state, "stc"))) << state;
        EXPECT_GE(after, std::stoll(JsonValue(state, "stc"))) << state;
        ordered = true;
    }
    EXPECT_TRUE(ordered);
    DemuxClose(clock);
    EXPECT_EQ("-1", JsonValue(box.Get("/box/state")->body, "osdChangeStc")) << "nothing drawn yet";

    // enigma's menu opens right after a subtitle packet was delivered.
    const int tap = OpenTap(kSubtitlePid);
    ASSERT_GE(tap, 0);
    const int64_t pts = NextPesPts(tap, Clock::now() + std::chrono::seconds(20));
    DemuxClose(tap);
    ASSERT_GE(pts, 0);
    ASSERT_EQ(200, box.Post("/box/menu?action=show")->status);
    std::string state;
    ASSERT_TRUE(WaitUntil(
        [&] {
            state = box.Get("/box/state")->body;
            return JsonValue(state, "osdChangeStc") != "-1";
        },
        10000))
        << state;
    const uint64_t change = std::stoull(JsonValue(state, "osdChangeStc"));
    EXPECT_GE(StcDifference(change, uint64_t(pts)), 0) << state;
    EXPECT_EQ(std::to_string(StcDifference(change, uint64_t(pts)) / 90), JsonValue(state, "osdChangeOffsetMs"))
        << "PTS " << pts << ": " << state;
    EXPECT_GE(StcDifference(std::stoull(JsonValue(state, "stc")), change), 0) << state;
}

TEST(BoxStc, WithoutAClockOrWithoutTheRequestTheAnswerIsAnError)
{
    const struct {
        const char* what;
        bool clocked;
        std::vector<std::string> options;
        int error;
        bool stateHasClock;  // /box/state tells the picture's clock, whatever the driver answers
    } cases[] = {
        {"run with --no-stc", true, {"--no-stc"}, ENOTTY, true},
        {"a multiplex without PCR or PTS", false, {}, ENODATA, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoot root;
        const std::string file = c.clocked ? WriteSubtitleFile(root) : WriteTablesFile(root);
        ASSERT_FALSE(file.empty());
        RunningBox box(root, {file}, c.options);
        ASSERT_TRUE(box.started()) << box.Log();
        EXPECT_TRUE(PatOnAir()) << "the file is played";
        const int clock = DemuxOpen();
        ASSERT_GE(clock, 0);
        for (int ask = 0; ask < 2; ask++) {
            uint64_t stc;
            errno = 0;
            EXPECT_EQ(-1, DemuxGetStc(clock, &stc));
            EXPECT_EQ(c.error, errno);
        }
        DemuxClose(clock);
        const std::string stc = JsonValue(box.Get("/box/state")->body, "stc");
        EXPECT_EQ(stc != "-1", c.stateHasClock) << stc;
    }
}

}  // namespace
