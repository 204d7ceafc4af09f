// The worker's whole start on the virtual receiver with the French broadcast sample: it waits
// for the screen and for enigma, shows its banner, picks page 889 for "fre" and draws the
// sample's subtitles, accents and all, whole and clear of the screen's edges, in the order they
// were broadcast.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/subtitle_checks.h"
#include "tests/support/process.h"

namespace {

const int kTextColour = 31;
const int kBoxColour = 26;
const int kLowestBaseline43 = 530;
const int kSafeMargin = 36;

// The sample is 36 seconds long and loops; all its subtitles show within two passes.
const int kWholeSampleMs = 120000;

bool BannerShows(const OsdPicture& p)
{
    return p.Extent(31, 20, 50).count > 0 && p.Extent(24, 20, 50).count > 0;
}

TEST(WorkerBoot, WaitsForScreenAndEnigmaThenDrawsTheFrenchSampleInOrder)
{
    TEZO_REQUIRE_SAMPLE(sample, "test-012.ts");
    TEZO_REQUIRE_SAMPLE(srt, "test-012.srt");
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    box.WriteSettings("Language fre\n");

    // No screen yet: the OSD file is put aside and comes back in one rename, as a device appears.
    const std::string screen = box.root().Path("/dev/fb/0");
    ASSERT_EQ(rename(screen.c_str(), (screen + ".later").c_str()), 0);
    box.StartWorker();
    ASSERT_TRUE(box.WaitForLog("TezoApp: Could not get framebuffer...try again soon!\n", kBootMs, 2)) << box.Log();
    EXPECT_EQ(box.CountInLog("TezoApp: Booting done.\n"), 0);
    ASSERT_EQ(rename((screen + ".later").c_str(), screen.c_str()), 0);

    // No enigma yet either: the worker asks for the PIDs until the box answers.
    ASSERT_TRUE(box.WaitForLog("TezoApp: Trying to get PIDs again...\n", kBootMs)) << box.Log();
    ASSERT_TRUE(box.StartBox({sample})) << box.BoxLog();
    ASSERT_TRUE(box.WaitForLog("TezoApp: First test of vtxtpid=1068(42c)\n", kBootMs)) << box.Log();

    OsdPicture banner;
    ASSERT_TRUE(box.WaitForOsd([&](const OsdPicture& p) { return BannerShows(p) && (banner = p, true); }, kBootMs))
        << box.Log();
    const PixelExtent outline = banner.Extent(24);
    EXPECT_GE(outline.top, 20);
    EXPECT_LE(outline.bottom, 50);
    EXPECT_LE(std::abs(outline.left - (719 - outline.right)), 3) << "banner not centred";
    EXPECT_EQ(banner.Colours(), (std::set<uint8_t>{0, 24, 31}));
    ASSERT_TRUE(box.WaitForOsd([](const OsdPicture& p) { return p.IsBlank(); }, kBootMs)) << "banner stays";

    ASSERT_TRUE(box.WaitForLog("TezoApp: RenderThread started!\n", kBootMs)) << box.Log();
    const std::string log = box.Log();
    const size_t initial = log.find("TezoApp: Initial vtxtpid=1068(42c)\n");
    const size_t chosen = log.find("TezoApp: Match Language...found a subtitle [page: 889, pid: 1068(42c)]\n");
    EXPECT_NE(initial, std::string::npos) << log;
    EXPECT_LT(initial, chosen) << log;
    EXPECT_LT(chosen, log.find("TezoApp: RenderThread started!\n")) << log;
    EXPECT_EQ(CountOccurrences(log, "TezoApp: Restart filters...\n"), 0) << "nothing changed since the start";

    ASSERT_TRUE(box.WaitForOsd([](const OsdPicture& p) { return p.Extent(kTextColour).count > 0; },
                               kPageMs + kWholeSampleMs / 2))
        << box.Log();
    ASSERT_TRUE(box.WaitForQuietOsd(kPageMs));  // all lines of the page drawn
    EXPECT_EQ(CheckLowestLine(box.Osd(), kLowestBaseline43, kTextColour, kBoxColour), "");

    // The trace holds what was drawn of each line: a line cut short would not match. Three of
    // the sample's lines are wider than the screen at the set size.
    const std::vector<std::string> expected = SrtLines(ReadWholeFile(srt));
    ASSERT_EQ(expected.size(), 18u);
    std::string marginInk;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const OsdPicture picture = box.Osd();
            for (int colour : {kTextColour, kBoxColour}) {
                const PixelExtent ink = picture.Extent(uint8_t(colour));
                const bool inMargin = ink.count > 0 && (ink.left < kSafeMargin || ink.right >= 720 - kSafeMargin);
                if (inMargin && marginInk.empty())
                    marginInk = "colour " + std::to_string(colour) + " in columns " + std::to_string(ink.left) + ".." +
                                std::to_string(ink.right);
            }
            return HoldsLoopInOrder(box.Trace(), expected);
        },
        kWholeSampleMs))
        << "drawn:\n"
        << ReadWholeFile(box.HostPath("trace.txt"));
    EXPECT_EQ(marginInk, "") << "subtitles keep clear of the screen's outer 36 columns";
}

}  // namespace
