// The palette entry chosen for each teletext colour.
#include "display/teletext_colours.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Entry {
    int index;
    ColourMapEntry colour;
};

// Every one of the 256 map entries starts as opaque grey, so only the listed entries can match.
// The teletext palette comes back as a vector, and the text colour is passed through unchanged.
std::vector<int> Match(const std::vector<Entry>& entries, int textColour = 31)
{
    ColourMapEntry map[256] = {};
    for (int i = 0; i < 256; i++)
        map[i] = {128, 128, 128, false};  // grey: far from every teletext colour
    for (const Entry& e : entries)
        map[e.index] = e.colour;
    uint8_t palette[kTeletextColours];
    MatchTeletextColours(map, textColour, palette);
    return std::vector<int>(palette, palette + kTeletextColours);
}

TEST(TeletextColours, NearestOpaqueEntryOtherThanZero)
{
    const ColourMapEntry red = {255, 0, 0, false};
    const struct {
        const char* name;
        std::vector<Entry> entries;
        int expectedRed;
    } cases[] = {
        {"exact entry", {{100, red}}, 100},
        {"entry 0 erases and is never taken", {{0, red}, {90, {200, 0, 0, false}}}, 90},
        {"a see-through entry is not taken", {{100, {255, 0, 0, true}}, {90, {200, 0, 0, false}}}, 90},
        {"nearer by distance, not by one component", {{50, {255, 120, 120, false}}, {60, {200, 30, 30, false}}}, 60},
        {"a tie goes to the lower index", {{70, {235, 0, 0, false}}, {40, {255, 20, 0, false}}}, 40},
    };
    // Slot 1 is red's. In the tie case, (235,0,0) and (255,20,0) both lie 20 from pure red, and
    // index 40 wins. In the distance case, entry 60 is nearer overall even though entry 50 matches
    // red's own component exactly.
    for (const auto& c : cases)
        EXPECT_EQ(c.expectedRed, Match(c.entries)[1]) << c.name;
}

TEST(TeletextColours, BlackAndWhiteKeepTheTextColour)
{
    // Indices 1 and 2 hold exact black and exact white, yet slots 0 and 7 come back as the text
    // colour 29, while yellow still matches entry 3.
    const std::vector<int> palette =
        Match({{1, {0, 0, 0, false}}, {2, {255, 255, 255, false}}, {3, {255, 255, 0, false}}}, 29);
    EXPECT_EQ(29, palette[0]);
    EXPECT_EQ(29, palette[7]);
    EXPECT_EQ(3, palette[3]);
}

}  // namespace
