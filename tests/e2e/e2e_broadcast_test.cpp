// Subtitles in the broadcast's own characters: an Italian and a Czech page, whose headers
// name their national option, drawn with their accents for languages the receiver has no
// table of its own for.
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

TEST(BroadcastCharacters, ItalianAndCzechPagesAreDrawnWithTheirAccents)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    ASSERT_TRUE(WriteNationalStream(box.HostPath("national.ts")));
    box.WriteSettings("Language ita\nSecondLanguage cze\n");
    ASSERT_TRUE(box.StartBox({box.HostPath("national.ts")})) << box.BoxLog();
    ASSERT_EQ(box.Control("/box/zap?sid=" + std::to_string(kItalianService) + "&mux=0"), 200);
    box.StartWorker();
    ASSERT_TRUE(box.WaitForLog("TezoApp: RenderThread started!\n", kBootMs)) << box.Log();
    EXPECT_TRUE(WaitUntil([&] { return HasLine(box, kItalianLines[0]) && HasLine(box, kItalianLines[1]); },
                          kPageMs))
        << "drawn:\n" << ReadWholeFile(box.HostPath("trace.txt"));

    ASSERT_EQ(box.Control("/box/zap?sid=" + std::to_string(kCzechService) + "&mux=0"), 200);
    EXPECT_TRUE(WaitUntil([&] { return HasLine(box, kCzechLine); }, kCycleMs + kPageMs))
        << "drawn:\n" << ReadWholeFile(box.HostPath("trace.txt")) << box.Log();
}

} // namespace
