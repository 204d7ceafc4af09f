// DVB bitmap subtitles on the virtual receiver: the service's choice by the settings, its bitmaps
// on the OSD, their removal and scaling, zaps to and from teletext, and PES packets damaged on
// the way, generated and in a broadcast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "dvbsub/tests/ffmpeg_reference.h"
#include "platform/osd_file.h"
#include "tests/e2e/box_harness.h"
#include "tests/e2e/dvb_ink.h"
#include "tests/e2e/dvb_streams.h"
#include "tests/e2e/streams.h"
#include "tests/e2e/subtitle_checks.h"

namespace {

const int kTextColour = 31;
const int kBoxColour = 26;
// White's first entry in the box's colour map, one of enigma's menu colours.
const int kDvbWhite = 15;
// One loop of the bitmap streams, on top of the wait for a set.
const int kLoopMs = 15000;

std::string FoundDvbLine(int pid, int page)
{
    char line[128];
    snprintf(line, sizeof line, "TezoApp: Match Language...found a DVB subtitle [pid: %d(%x), page: %d]\n", pid, pid,
             page);
    return line;
}

std::string StoppedDvbLine(int pid)
{
    char line[64];
    snprintf(line, sizeof line, "TezoApp: DVB subtitles stopped %x\n", pid);
    return line;
}

// The demo's teletext line at the bottom of a 4:3 picture, in its own colours only.
bool ShowsTeletext(const OsdPicture& p)
{
    return CheckLowestLine(p, 530, kTextColour, kBoxColour).empty();
}

// Waits until the OSD shows one of the sets; else what was wrong with the last picture that
// was not blank.
std::string WaitForInk(const BoxHarness& box, const std::vector<InkExpectation>& sets, int timeoutMs)
{
    std::string problem = "nothing drawn";
    const bool shown = box.WaitForOsd(
        [&](const OsdPicture& p) {
            if (p.IsBlank())
                return false;
            for (const InkExpectation& ink : sets)
                if ((problem = CheckInk(p, ink, kDvbWhite)).empty())
                    return true;
            return false;
        },
        timeoutMs);
    return shown ? "" : "not shown: " + problem;
}

// After the set shown now, once the drawing has settled: is the screen blank?
bool GoesBlank(const BoxHarness& box, const InkExpectation& shown)
{
    return box.WaitForOsd([&](const OsdPicture& p) { return !CheckInk(p, shown, kDvbWhite).empty(); }, kPageMs) &&
           box.WaitForQuietOsd(kPageMs) && box.Osd().IsBlank();
}

TEST(DvbSubtitles, ChosenForAServiceWithoutTeletextAndKeptUntilAZap)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    ASSERT_TRUE(WriteDemoStream(box.HostPath("demo.ts"), 40));
    ASSERT_TRUE(WriteDvbSubtitleTablesStream(box.HostPath("dvb.ts")));
    box.WriteSettings("Language ger\nSubtileType 2\n");
    ASSERT_TRUE(box.StartBox({box.HostPath("demo.ts"), box.HostPath("dvb.ts")})) << box.BoxLog();
    box.StartWorker();
    ASSERT_TRUE(box.WaitForLog("TezoApp: RenderThread started!\n", kBootMs)) << box.Log();

    ASSERT_EQ(box.Control(ZapTo(kDvbSubtitleService, 1)), 200);
    const std::string arrival = NewServiceLine(-1, kDvbSubtitleService);
    ASSERT_TRUE(box.WaitForLog(arrival, kCycleMs)) << box.Log();
    // German normal subtitles (page 5) before the ones for the hard of hearing listed first.
    ASSERT_TRUE(box.WaitForLog(FoundDvbLine(kDvbSubtitlePid, 5), kCycleMs)) << box.Log();
    // The status reports after it, all without a teletext PID, are no change: the subtitles stay.
    ASSERT_TRUE(box.WaitForStatusPages(box.StatusPagesServed() + 3, 3 * kCycleMs)) << box.State();
    EXPECT_EQ(box.CountInLog(arrival), 1) << box.Log();
    EXPECT_EQ(box.CountInLog("TezoApp: DVB subtitles started"), 1) << box.Log();

    ASSERT_EQ(box.Control(ZapTo(kGermanService, 0)), 200);
    ASSERT_TRUE(box.WaitForLog(NewServiceLine(0x201, kGermanService), kCycleMs)) << box.Log();
    EXPECT_TRUE(box.WaitForLog("TezoApp: RenderThread started!\n", kCycleMs, 2)) << box.Log();
}

// English wanted first and German second. The SD service lists German before English; the HD
// service has French and German. Teletext (the demo's German service) is on mux 0.
TEST(DvbSubtitles, BitmapsOfTheChosenLanguageComeAndGoWithTheirSetsAndZaps)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    const BitmapStream sd = SdBitmapStream();
    const BitmapStream hd = HdBitmapStream();
    ASSERT_TRUE(WriteDemoStream(box.HostPath("demo.ts"), 40));
    ASSERT_TRUE(WriteBitmapStream(box.HostPath("sd.ts"), sd));
    ASSERT_TRUE(WriteBitmapStream(box.HostPath("hd.ts"), hd));
    box.WriteSettings("Language eng\nSecondLanguage ger\n");
    ASSERT_TRUE(box.StartBox({box.HostPath("demo.ts"), box.HostPath("sd.ts"), box.HostPath("hd.ts")})) << box.BoxLog();
    box.StartWorker();
    ASSERT_TRUE(box.WaitForLog("TezoApp: RenderThread started!\n", kBootMs)) << box.Log();
    ASSERT_TRUE(box.WaitForOsd(ShowsTeletext, kPageMs));

    ASSERT_EQ(box.Control(ZapTo(kSdBitmapService, 1)), 200);
    ASSERT_TRUE(box.WaitForLog(FoundDvbLine(sd.pid, kSdEnglishPage), kCycleMs)) << box.Log();
    // The English bitmap as sent; an empty set removes it long before its time-out.
    const InkExpectation evening = ExpectInk(SetAt(sd, kSdEnglishPage, 6));
    ASSERT_EQ(WaitForInk(box, {evening}, kLoopMs + kPageMs), "");
    EXPECT_TRUE(GoesBlank(box, evening));
    // With no set after it, the short-lived line goes at its time-out.
    const InkExpectation shortLived = ExpectInk(SetAt(sd, kSdEnglishPage, 1));
    ASSERT_EQ(WaitForInk(box, {shortLived}, kLoopMs + kPageMs), "");
    EXPECT_TRUE(GoesBlank(box, shortLived));
    EXPECT_EQ(box.CountInLog("TezoApp: DVB subtitles started"), 1) << box.Log();

    // Teletext again: its lines, and nothing of the bitmaps (another colour).
    ASSERT_EQ(box.Control(ZapTo(kGermanService, 0)), 200);
    ASSERT_TRUE(box.WaitForLog(StoppedDvbLine(sd.pid), kCycleMs)) << box.Log();
    EXPECT_TRUE(box.WaitForOsd(ShowsTeletext, kPageMs));
    ASSERT_EQ(box.Control(ZapTo(kSdBitmapService, 1)), 200);
    ASSERT_TRUE(box.WaitForLog(FoundDvbLine(sd.pid, kSdEnglishPage), kCycleMs, 2)) << box.Log();
    EXPECT_EQ(WaitForInk(box, {shortLived, evening, ExpectInk(SetAt(sd, kSdEnglishPage, 10))}, kLoopMs + kPageMs), "");

    // HD: German, the second language, scaled to the screen.
    ASSERT_EQ(box.Control(ZapTo(kHdBitmapService, 2)), 200);
    ASSERT_TRUE(box.WaitForLog(FoundDvbLine(hd.pid, kHdGermanPage), kCycleMs)) << box.Log();
    EXPECT_EQ(WaitForInk(box, {ExpectInk(SetAt(hd, kHdGermanPage, 1)), ExpectInk(SetAt(hd, kHdGermanPage, 6))},
                         kLoopMs + kPageMs),
              "");
}

// Damaged on the way: a PES packet cut off, one that lost TS packets in its middle, one whose
// length claims 64 KB, and garbage after a whole one. The whole set after each is drawn, and
// the dropped packets are logged once however often the stream loops.
TEST(DvbSubtitleDamage, TheSetAfterADamagedPacketIsDrawn)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    const BitmapStream damaged = DamagedBitmapStream();
    ASSERT_TRUE(WriteBitmapStream(box.HostPath("damaged.ts"), damaged));
    box.WriteSettings("Language eng\n");
    ASSERT_TRUE(box.StartBox({box.HostPath("damaged.ts")})) << box.BoxLog();
    ASSERT_EQ(box.Control(ZapTo(kDamagedBitmapService, 0)), 200);
    box.StartWorker();
    ASSERT_TRUE(box.WaitForLog(FoundDvbLine(damaged.pid, kDamagedBitmapPage), kBootMs + kCycleMs)) << box.Log();
    for (const int second : kWholeAfterDamage) {
        SCOPED_TRACE("the set at " + std::to_string(second) + " s");
        EXPECT_EQ(WaitForInk(box, {ExpectInk(SetAt(damaged, kDamagedBitmapPage, second))}, kLoopMs + kPageMs), "");
    }
    EXPECT_EQ(box.CountInLog("TezoApp: DVB subtitle PES cut short"), box.CountInLog("TezoApp: DVB subtitles started"))
        << box.Log();
}

// ../shared/samples/README.md: service 1031, French DVB subtitles for the hard of hearing on
// PID 0x154, page 1; four pieces of a broadcast, 17.6 s, its last set the only clean one.
const int kSampleService = 1031;
const int kSamplePid = 0x154;
const int kSamplePassMs = 17600;
const int kSamplePasses = 3;

// What the sample's last set covers on the 720 x 576 screen, from ffmpeg's picture of it over
// grey: its letters and the opaque black boxes behind them.
struct CoveredPixels {
    std::vector<uint8_t> covered, letters, boxes;
};

bool ReferenceOfLastSet(const std::string& sample, const std::string& dir, CoveredPixels* set)
{
    std::vector<ReferenceSubtitle> subtitles;
    double start = 0;
    Picture picture;
    if (!ReferenceSubtitles(sample, kSamplePid, dir, &subtitles, &start) ||
        !BurnWithFfmpeg(sample, kSamplePid, dir, kOsdWidth, kOsdHeight,
                        double(subtitles.back().ptsUs) / 1e6 - start + 0.5, "gray", &picture))
        return false;
    for (size_t i = 0; i < picture.rgb.size(); i += 3) {
        const uint8_t* rgb = &picture.rgb[i];
        int fromGrey = 0, brightest = 0;
        for (int c = 0; c < 3; c++) {
            fromGrey = std::max(fromGrey, abs(rgb[c] - 128));
            brightest = std::max<int>(brightest, rgb[c]);
        }
        set->covered.push_back(fromGrey > 24);
        set->letters.push_back(brightest > 150);
        set->boxes.push_back(brightest < 30);
    }
    return true;
}

// Empty when the OSD shows every covered pixel and nothing else, its letters in other colours
// than their boxes; else what differs.
std::string CheckCovered(const OsdPicture& picture, const CoveredPixels& set)
{
    long missing = 0, stray = 0;
    std::set<uint8_t> letterColours, boxColours;
    for (int y = 0; y < kOsdHeight; y++) {
        for (int x = 0; x < kOsdWidth; x++) {
            const size_t i = size_t(y) * kOsdWidth + x;
            const uint8_t pixel = picture.At(x, y);
            missing += set.covered[i] && pixel == 0;
            stray += !set.covered[i] && pixel != 0;
            if (set.letters[i])
                letterColours.insert(pixel);
            if (set.boxes[i])
                boxColours.insert(pixel);
        }
    }
    long shared = 0;
    for (uint8_t colour : letterColours)
        shared += boxColours.count(colour);
    if (missing == 0 && stray == 0 && shared == 0)
        return "";
    return std::to_string(missing) + " covered pixels unlit, " + std::to_string(stray) + " lit outside, " +
           std::to_string(shared) + " colours of the letters also in their boxes";
}

// The sample looped: its damaged display sets cost only themselves, so the clean last one
// shows on every pass, exactly where ffmpeg draws it.
TEST(DvbSubtitleDamage, TheCleanSetOfABroadcastDamagedOnAirShowsOnEveryPass)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    TEZO_REQUIRE_SAMPLE(sample, "test-089.ts");
    if (!HaveFfmpeg()) {
        if (IsContinuousIntegration())
            FAIL() << "ffmpeg with its dvbsub decoder is missing under CI (tools/packages.txt)";
        GTEST_SKIP() << "ffmpeg with its dvbsub decoder is not installed: no reference for the sample's set";
    }
    CoveredPixels last;
    ASSERT_TRUE(ReferenceOfLastSet(sample, box.root().path(), &last)) << ReadWholeFile(box.HostPath("ffmpeg.log"));
    box.WriteSettings("Language fra\nSubtileType 5\n");
    ASSERT_TRUE(box.StartBox({sample})) << box.BoxLog();
    ASSERT_EQ(box.Control(ZapTo(kSampleService, 0)), 200);
    box.StartWorker();
    ASSERT_TRUE(box.WaitForLog(FoundDvbLine(kSamplePid, 1), kBootMs + kCycleMs)) << box.Log();
    for (int pass = 1; pass <= kSamplePasses; pass++) {
        std::string problem = "nothing drawn";
        ASSERT_TRUE(box.WaitForOsd(
            [&](const OsdPicture& p) { return !p.IsBlank() && (problem = CheckCovered(p, last)).empty(); },
            kSamplePassMs + kPageMs))
            << "showing " << pass << ": " << problem << "\n"
            << box.Log();
        ASSERT_TRUE(box.WaitForOsd([](const OsdPicture& p) { return p.IsBlank(); }, kSamplePassMs))
            << "showing " << pass << " never cleared";
    }
    EXPECT_EQ(box.CountInLog("TezoApp: DVB subtitle PES cut short"), box.CountInLog("TezoApp: DVB subtitles started"))
        << box.Log();
}

}  // namespace
