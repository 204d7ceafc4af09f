// The worker follows what enigma shows: zaps, a service without teletext, the picture format,
// playback of a recording, the disable flag and enigma's own menu. The generator's demo
// stream is on air, with a radio multiplex beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/streams.h"
#include "tests/e2e/subtitle_checks.h"
#include "tests/support/process.h"
#include "tools/ttxgen/demo.h"

namespace {

const int kTextColour = 31;
const int kBoxColour = 26;
// A little longer than the demo's subtitle period of 4 seconds: long enough for a page change.
const int kSubtitlePeriodMs = 5000;
const int kBelowBanner = 100;

// Subtitle text: below the start banner, which is white too.
bool HasText(const OsdPicture& p)
{
    return p.Extent(kTextColour, kBelowBanner).count > 0;
}

bool IsBlank(const OsdPicture& p)
{
    return p.IsBlank();
}

// True when line is one of the demo subtitles of the service, in its own characters.
bool IsSubtitleOf(int service, const std::string& line)
{
    for (const ttxgen::DemoService& s : ttxgen::DemoServices())
        for (const ttxgen::DemoSubtitle& subtitle : s.subtitles)
            for (const std::string& text : subtitle.lines)
                if (s.number == service && text == line)
                    return true;
    return false;
}

class ServiceFollowing : public testing::Test {
protected:
    // Box with the demo (mux 0) and the radio multiplex (mux 1); worker booted and drawing
    // the German service's subtitles.
    void Boot(const std::string& settings, int lineLength = 720, const std::vector<std::string>& boxOptions = {})
    {
        box_ = std::make_unique<BoxHarness>(lineLength);
        if (!box_->ready())
            return;
        ASSERT_TRUE(WriteDemoStream(box_->HostPath("demo.ts"), 40));
        ASSERT_TRUE(WriteRadioStream(box_->HostPath("radio.ts")));
        box_->WriteSettings("Language ger\nSecondLanguage swe\n" + settings);
        ASSERT_TRUE(box_->StartBox({box_->HostPath("demo.ts"), box_->HostPath("radio.ts")}, boxOptions))
            << box_->BoxLog();
        box_->StartWorker();
        ASSERT_TRUE(box_->WaitForLog("TezoApp: RenderThread started!\n", kBootMs)) << box_->Log();
        ASSERT_TRUE(box_->WaitForTraceGrowth(0, kPageMs)) << box_->Log();
        ASSERT_TRUE(box_->WaitForOsd(HasText, kPageMs));
        ASSERT_TRUE(IsSubtitleOf(kGermanService, box_->Trace().front())) << box_->Trace().front();
    }

    std::unique_ptr<BoxHarness> box_;
};

#define BOOT(...)                               \
    ASSERT_NO_FATAL_FAILURE(Boot(__VA_ARGS__)); \
    TEZO_REQUIRE_HARNESS(*box_)

TEST_F(ServiceFollowing, ZapsRestartOnTheNewPageAndServicesWithoutSubtitlesLeaveTheScreenEmpty)
{
    // A screen line longer than its 720 pixels, as some receivers' framebuffers have.
    BOOT("", 768);
    BoxHarness& box = *box_;

    ASSERT_EQ(box.Control(ZapTo(kSwedishService, 0)), 200);
    ASSERT_TRUE(box.WaitForLog(NewServiceLine(0x202, kSwedishService), kCycleMs)) << box.Log();
    ASSERT_TRUE(box.WaitForLog("TezoApp: Restart filters...\n", kCycleMs)) << box.Log();
    ASSERT_TRUE(WaitUntil([&] { return IsSubtitleOf(kSwedishService, box.Trace().back()); }, kPageMs))
        << box.Trace().back();
    ASSERT_TRUE(box.WaitForQuietOsd(kPageMs));
    EXPECT_EQ(CheckLowestLine(box.Osd(), 530, kTextColour, kBoxColour), "");

    // Radio: enigma reports no teletext PID. The zap is one change; the same report in the
    // cycles after it is none, so nothing is torn down or scanned again.
    ASSERT_EQ(box.Control(ZapTo(kRadioService, 1)), 200);
    const std::string noTeletext = NewServiceLine(-1, kRadioService);
    ASSERT_TRUE(box.WaitForLog(noTeletext, kCycleMs)) << box.Log();
    EXPECT_TRUE(box.WaitForOsd(IsBlank, kCycleMs));
    const size_t drawn = box.Trace().size();
    ASSERT_TRUE(box.WaitForStatusPages(box.StatusPagesServed() + 3, 3 * kCycleMs)) << box.State();
    EXPECT_EQ(box.CountInLog(noTeletext), 1) << box.Log();
    EXPECT_TRUE(box.Osd().IsBlank());
    EXPECT_EQ(box.Trace().size(), drawn);

    // French only, while German and Swedish are wanted: teletext, but no page for us.
    ASSERT_EQ(box.Control(ZapTo(kFrenchService, 0)), 200);
    ASSERT_TRUE(box.WaitForLog(NewServiceLine(0x203, kFrenchService), 2 * kCycleMs)) << box.Log();
    ASSERT_TRUE(box.WaitForLog("TezoApp: Stop filters...\n", kCycleMs)) << box.Log();
    EXPECT_FALSE(box.WaitForOsd(HasText, kSubtitlePeriodMs));
    EXPECT_EQ(box.Trace().size(), drawn);
}

TEST_F(ServiceFollowing, SixteenByNineSwitchesToTheWideLayout)
{
    BOOT("");
    BoxHarness& box = *box_;
    ASSERT_TRUE(box.WaitForQuietOsd(kPageMs));
    const OsdPicture narrow = box.Osd();
    ASSERT_EQ(CheckLowestLine(narrow, 530, kTextColour, kBoxColour), "");

    ASSERT_EQ(box.Control("/box/format?aspect=16:9"), 200);
    ASSERT_TRUE(box.WaitForLog("TezoApp: Changed to video format: 16\n", kCycleMs)) << box.Log();
    ASSERT_TRUE(box.WaitForLog("TezoApp: Restart filters...\n", kCycleMs)) << box.Log();
    OsdPicture wide;
    EXPECT_TRUE(box.WaitForOsd(
        [&](const OsdPicture& p) {
            wide = p;
            return CheckLowestLine(p, 480, kTextColour, kBoxColour).empty();
        },
        kPageMs))
        << CheckLowestLine(wide, 480, kTextColour, kBoxColour);
    // WideFontSize 34 against FontSize 46.
    EXPECT_LT(LowestBoxHeight(wide, kBoxColour), LowestBoxHeight(narrow, kBoxColour));
}

// Without the picture's clock (a driver without the STC request, a stream without audio) a
// recording's subtitles come RecDelay seconds after they arrive.
TEST_F(ServiceFollowing, PlaybackWithoutAClockShowsSubtitlesRecDelaySecondsLater)
{
    BOOT("RecDelay 4\n", 720, {"--no-stc"});
    BoxHarness& box = *box_;

    ASSERT_EQ(box.Control("/box/playback?action=start"), 200);
    ASSERT_TRUE(box.WaitForLog(NewServiceLine(0x201, 0), kCycleMs)) << box.Log();
    ASSERT_TRUE(box.WaitForLog("TezoApp: In file mode searching...\n", kCycleMs)) << box.Log();
    ASSERT_TRUE(box.WaitForLog("TezoApp: RenderThread started!\n", kCycleMs, 2)) << box.Log();
    const auto restarted = std::chrono::steady_clock::now();
    const size_t drawn = box.Trace().size();

    // The page comes within a second of the restart and is due 4 seconds after the second in
    // which it came; live it would show within a second.
    ASSERT_TRUE(box.WaitForTraceGrowth(drawn, kPageMs + 4000));
    const auto delay = std::chrono::steady_clock::now() - restarted;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count(), 3000);
    EXPECT_TRUE(IsSubtitleOf(kGermanService, box.Trace().back())) << box.Trace().back();
    EXPECT_TRUE(box.WaitForOsd(HasText, kPageMs));
}

TEST_F(ServiceFollowing, DisableFlagStopsDrawingAndItsRemovalBringsTheNextPage)
{
    BOOT("");
    BoxHarness& box = *box_;

    box.root().WriteFile("/tmp/.Tezo_Disable", "");
    // The next page still erases the last subtitle, and draws nothing.
    ASSERT_TRUE(box.WaitForOsd(IsBlank, kPageMs));
    const size_t drawn = box.Trace().size();
    EXPECT_FALSE(WaitUntil([&] { return box.Trace().size() > drawn || !box.Osd().IsBlank(); }, kSubtitlePeriodMs));
    EXPECT_EQ(box.CountInLog("TezoApp: New service?"), 0) << "the flag is no change of service";

    ASSERT_EQ(unlink(box.root().Path("/tmp/.Tezo_Disable").c_str()), 0);
    EXPECT_TRUE(box.WaitForTraceGrowth(drawn, kPageMs));
    EXPECT_TRUE(box.WaitForOsd(HasText, kPageMs));
}

TEST_F(ServiceFollowing, EnigmaMenuIsNeitherDrawnOverNorErased)
{
    BOOT("");
    BoxHarness& box = *box_;

    // Right after a page was drawn, so that none is being drawn while the menu comes up.
    ASSERT_TRUE(box.WaitForTraceGrowth(box.Trace().size(), kPageMs));
    ASSERT_TRUE(box.WaitForQuietOsd(kPageMs));
    ASSERT_EQ(box.Control("/box/menu?action=show"), 200);
    const OsdPicture withMenu = box.Osd();
    ASSERT_GT(withMenu.Extent(17).count, 0) << "no menu on screen";
    const size_t drawn = box.Trace().size();
    // Pages keep coming; each one is dropped without touching the screen, so the menu and the
    // subtitle below it stay exactly as they were.
    EXPECT_FALSE(WaitUntil(
        [&] {
            return box.Trace().size() > drawn || box.Osd().Region(0, 0, 720, 576) != withMenu.Region(0, 0, 720, 576);
        },
        2 * kSubtitlePeriodMs));

    ASSERT_EQ(box.Control("/box/menu?action=hide"), 200);
    EXPECT_TRUE(box.WaitForTraceGrowth(drawn, kPageMs));
    EXPECT_TRUE(box.WaitForOsd([](const OsdPicture& p) { return HasText(p) && p.Extent(17).count == 0; }, kPageMs));
}

}  // namespace
