// Subtitle pages found on air: the stream's PMT announces page 888 as "und" and never sends it,
// while its subtitles go out on 690 (German) and 691 (Swedish). With Language swe and no
// channel list file the worker finds 691 and draws its subtitles.
#include <gtest/gtest.h>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/streams.h"
#include "tests/support/process.h"
#include "tools/ttxgen/demo.h"

namespace {

const int kTextColour = 31;
const int kBelowBanner = 100;

bool IsSwedishSubtitle(const std::string& line)
{
    for (const ttxgen::DemoService& s : ttxgen::DemoServices())
        for (const ttxgen::DemoSubtitle& subtitle : s.subtitles)
            for (const std::string& text : subtitle.lines)
                if (std::string(s.language) == "swe" && text == line)
                    return true;
    return false;
}

TEST(OnAirPages, UndAnnouncedStreamShowsTheSwedishPageSentOnAir)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    ASSERT_TRUE(WriteOnAirStream(box.HostPath("on-air.ts"), 24));
    box.WriteSettings("Language swe\n");
    ASSERT_TRUE(box.StartBox({box.HostPath("on-air.ts")})) << box.BoxLog();
    box.StartWorker();

    ASSERT_TRUE(box.WaitForLog("TezoApp: No subs available...zzzzzz....zzz..\n", kBootMs)) << box.Log();
    ASSERT_TRUE(box.WaitForLog("TezoApp: Found subtitle page 691 on air for swe\n", kBootMs)) << box.Log();
    EXPECT_EQ(box.CountInLog("TezoApp: No subtitle page on air\n"), 0) << box.Log();
    ASSERT_TRUE(box.WaitForTraceGrowth(0, kPageMs)) << box.Log();
    for (const std::string& line : box.Trace())
        EXPECT_TRUE(IsSwedishSubtitle(line)) << line;
    EXPECT_TRUE(box.WaitForOsd([](const OsdPicture& p) { return p.Extent(kTextColour, kBelowBanner).count > 0; },
                               kPageMs));
}

}  // namespace
