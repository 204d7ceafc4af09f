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
    EXPECT_TRUE(
        box.WaitForOsd([](const OsdPicture& p) { return p.Extent(kTextColour, kBelowBanner).count > 0; }, kPageMs));
}

// What the tables or the channel list say of a service is not overruled by pages found on air:
// Swedish announced as subtitles (type 2) while the hard of hearing's (5) are wanted, or a
// channel list line with page 0, shows nothing, though Swedish subtitles are on air on 691.
TEST(OnAirPages, NoSearchWhereTheTablesOrTheChannelListSpeakForTheService)
{
    const struct {
        const char* name;
        const char* announced;
        const char* settings;
        const char* channels;  // nullptr: no channel list
        const char* settled;
    } cases[] = {
        {"Swedish announced of another type", "swe", "Language swe\nSubtileType 5\n", nullptr,
         "TezoApp: No subs available...zzzzzz....zzz..\n"},
        {"a channel list line with page 0", "und", "Language swe\n", "68 0 0 swe\n",
         "TezoApp: Fallback success! Found info in Tezo.channels\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxHarness box;
        TEZO_REQUIRE_HARNESS(box);
        ASSERT_TRUE(WriteOnAirStream(box.HostPath("on-air.ts"), 24, kOnAirService, c.announced));
        box.WriteSettings(c.settings);
        if (c.channels != nullptr)
            box.root().WriteFile("/var/tuxbox/config/Tezo/Tezo.channels", c.channels);
        ASSERT_TRUE(box.StartBox({box.HostPath("on-air.ts")})) << box.BoxLog();
        box.StartWorker();
        ASSERT_TRUE(box.WaitForLog(c.settled, kBootMs)) << box.Log();
        // A search would have found 691 within a few cycles: its pages come every second.
        ASSERT_TRUE(box.WaitForStatusPages(box.StatusPagesServed() + 4, 4 * kCycleMs)) << box.State();
        EXPECT_EQ(box.CountInLog("TezoApp: Found subtitle page"), 0) << box.Log();
        EXPECT_EQ(box.CountInLog("TezoApp: running thread"), 0) << box.Log();
        EXPECT_TRUE(box.Trace().empty());
    }
}

}  // namespace
