// DVB bitmap subtitles on the virtual receiver: the choice the settings make for a service
// whose only subtitles are DVB ones, its status reports without teletext, and the zap back.
#include <gtest/gtest.h>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/streams.h"

namespace {

const char kForcedChange[] = "TezoApp: Scan forced 1\n";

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
    ASSERT_TRUE(box.WaitForLog("TezoApp: Match Language...found a DVB subtitle [pid: 801(321), page: 5]\n", kCycleMs))
        << box.Log();
    // Every status report still forces a change; none of them tears the subtitles down.
    const int forced = box.CountInLog(kForcedChange);
    ASSERT_TRUE(box.WaitForLog(kForcedChange, 3 * kCycleMs, forced + 3)) << box.Log();
    EXPECT_EQ(box.CountInLog(arrival), 1) << box.Log();

    ASSERT_EQ(box.Control(ZapTo(kGermanService, 0)), 200);
    ASSERT_TRUE(box.WaitForLog(NewServiceLine(0x201, kGermanService), kCycleMs)) << box.Log();
    EXPECT_TRUE(box.WaitForLog("TezoApp: RenderThread started!\n", kCycleMs, 2)) << box.Log();
}

}  // namespace
