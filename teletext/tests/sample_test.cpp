// The broadcast sample test-012.ts through the packet steps with page 889 selected: the
// subtitles that appear are exactly those of test-012.srt, in order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/charset.h"
#include "display/subtitle_text.h"
#include "display/utf8.h"
#include "teletext/acquisition.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"
#include "tests/support/test_root.h"
#include "tools/ttxfeed/ts_blocks.h"

namespace {

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The subtitle lines of a page as the renderer takes them, national characters applied.
std::string SubtitleText(const PageRows rows)
{
    std::string text;
    for (int row = 0; row < 23; row++) {
        char line[kSubtitleTextBytes];
        if (ExtractSubtitleText(rows + row * kRowBytes, line) != kSubtitleRow)
            continue;
        const std::string decoded = Trim(Utf8FromTeletext(OwnCharacterSet("fra"), line));
        if (!decoded.empty())
            text += (text.empty() ? "" : "\n") + decoded;
    }
    return text;
}

std::vector<std::string> SrtTexts(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> texts;
    std::string line, text;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            if (!text.empty())
                texts.push_back(text);
            text.clear();
        } else if (line.find("-->") != std::string::npos) {
            text.clear();  // the cue number came before it
        } else {
            text += (text.empty() ? "" : "\n") + line;
        }
    }
    if (!text.empty())
        texts.push_back(text);
    return texts;
}

MagazineBuffers buffers;
std::vector<std::string> seen;

TEST(BroadcastSample, SubtitlesOfPage889MatchTheReference)
{
    TEZO_REQUIRE_SAMPLE(ts, "test-012.ts");
    TEZO_REQUIRE_SAMPLE(srt, "test-012.srt");
    ResetReception();
    selectedPage = 0x889;
    ASSERT_TRUE(FeedTsFile(ts.c_str(), 1068, [](const uint8_t* block) {
        HandleTeletextBlock(block, &buffers);
        if (!HasPage(0x889, displayedSubPage))
            return;
        PageRows rows;
        LoadPage(0x889, displayedSubPage, rows);
        const std::string text = SubtitleText(rows);
        if (!text.empty() && (seen.empty() || seen.back() != text))
            seen.push_back(text);
    }));
    // Rows arrive one at a time, so a page is seen partly built before it is whole.
    std::vector<std::string> whole;
    for (size_t i = 0; i < seen.size(); i++)
        if (i + 1 == seen.size() || seen[i + 1].compare(0, seen[i].size(), seen[i]) != 0)
            whole.push_back(seen[i]);
    EXPECT_EQ(whole, SrtTexts(srt));
}

}  // namespace
