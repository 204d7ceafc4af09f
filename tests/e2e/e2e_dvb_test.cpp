// DVB bitmap subtitles on the virtual receiver: the service's choice by the settings, its bitmaps
// on the OSD, their removal and scaling, zaps to and from teletext.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/dvb_ink.h"
#include "tests/e2e/dvb_streams.h"
#include "tests/e2e/streams.h"
#include "tests/e2e/subtitle_checks.h"

namespace {

const char kForcedChange[] = "TezoApp: Scan forced 1\n";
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
    const bool shown = box.WaitForOsd([&](const OsdPicture& p) {
        if (p.IsBlank())
            return false;
        for (const InkExpectation& ink : sets)
            if ((problem = CheckInk(p, ink, kDvbWhite)).empty())
                return true;
        return false;
    }, timeoutMs);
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
    // Every status report still forces a change; none of them tears the subtitles down.
    const int forced = box.CountInLog(kForcedChange);
    ASSERT_TRUE(box.WaitForLog(kForcedChange, 3 * kCycleMs, forced + 3)) << box.Log();
    EXPECT_EQ(box.CountInLog(arrival), 1) << box.Log();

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
    ASSERT_TRUE(box.StartBox({box.HostPath("demo.ts"), box.HostPath("sd.ts"), box.HostPath("hd.ts")}))
        << box.BoxLog();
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
    EXPECT_EQ(WaitForInk(box, {shortLived, evening, ExpectInk(SetAt(sd, kSdEnglishPage, 10))}, kLoopMs + kPageMs),
              "");

    // HD: German, the second language, scaled to the screen.
    ASSERT_EQ(box.Control(ZapTo(kHdBitmapService, 2)), 200);
    ASSERT_TRUE(box.WaitForLog(FoundDvbLine(hd.pid, kHdGermanPage), kCycleMs)) << box.Log();
    EXPECT_EQ(WaitForInk(box, {ExpectInk(SetAt(hd, kHdGermanPage, 1)), ExpectInk(SetAt(hd, kHdGermanPage, 6))},
                         kLoopMs + kPageMs),
              "");
}

}  // namespace
