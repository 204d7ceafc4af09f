// Subtitles in the broadcast's own characters and colours: an Italian and a Czech page, whose
// headers name their national option, drawn with their accents for languages the receiver has
// no table of its own for; the Italian page's yellow and cyan speakers in their colours.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/streams.h"
#include "tests/support/process.h"

namespace {

bool HasLine(const BoxHarness& box, const std::string& line)
{
    const std::vector<std::string> drawn = box.Trace();
    return std::find(drawn.begin(), drawn.end(), line) != drawn.end();
}

std::string ZapTo(int service)
{
    return "/box/zap?sid=" + std::to_string(service) + "&mux=0";
}

// The box on the national stream, tuned to the Italian service, and the worker started.
void StartOnItalianService(BoxHarness& box, const std::string& settings)
{
    ASSERT_TRUE(WriteNationalStream(box.HostPath("national.ts")));
    box.WriteSettings(settings);
    ASSERT_TRUE(box.StartBox({box.HostPath("national.ts")})) << box.BoxLog();
    ASSERT_EQ(box.Control(ZapTo(kItalianService)), 200);
    box.StartWorker();
}

TEST(BroadcastCharacters, ItalianAndCzechPagesAreDrawnWithTheirAccents)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    ASSERT_NO_FATAL_FAILURE(StartOnItalianService(box, "Language ita\nSecondLanguage cze\n"));
    ASSERT_TRUE(box.WaitForLog("TezoApp: RenderThread started!\n", kBootMs)) << box.Log();
    EXPECT_TRUE(WaitUntil([&] { return HasLine(box, kItalianLines[0]) && HasLine(box, kItalianLines[1]); }, kPageMs))
        << "drawn:\n"
        << ReadWholeFile(box.HostPath("trace.txt"));

    ASSERT_EQ(box.Control(ZapTo(kCzechService)), 200);
    EXPECT_TRUE(WaitUntil([&] { return HasLine(box, kCzechLine); }, kCycleMs + kPageMs))
        << "drawn:\n"
        << ReadWholeFile(box.HostPath("trace.txt")) << box.Log();
}

// The virtual receiver's colour map holds pure yellow and cyan in its colour cube.
const int kYellowEntry = 242;
const int kCyanEntry = 67;

TEST(BroadcastColours, YellowAndCyanRowsAreDrawnYellowAndCyan)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    ASSERT_NO_FATAL_FAILURE(StartOnItalianService(box, "Language ita\nUseTeletextColors 1\n"));
    OsdPicture drawn;
    ASSERT_TRUE(box.WaitForOsd(
        [&](const OsdPicture& p) {
            drawn = p;
            return p.Extent(kYellowEntry).count > 0 && p.Extent(kCyanEntry).count > 0;
        },
        kBootMs + kPageMs))
        << box.Log();
    EXPECT_LT(drawn.Extent(kYellowEntry).bottom, drawn.Extent(kCyanEntry).top) << "row 20 above row 22";
    EXPECT_EQ(drawn.Extent(31).count, 0) << "both rows are coloured from their first letter";
    EXPECT_EQ(box.CountInLog("TezoApp: teletext colours red 212 green 62 yellow 242 blue 37 magenta 217 cyan 67\n"), 1);
}

}  // namespace
