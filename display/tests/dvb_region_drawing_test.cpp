// DVB subtitle regions on the OSD: the palette entry each colour takes, the region's place
// scaled from the stream's display, and its pixels drawn, clipped and left alone.
#include "display/dvb_region_drawing.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/tests/display_fixture.h"

namespace {

const DvbSubColour kOpaqueRed = 0xFF0000FF;

DvbSubShownRegion Region(int x, int y, int width, int height, std::vector<uint8_t> pixels)
{
    DvbSubShownRegion region;
    region.x = x;
    region.y = y;
    region.width = width;
    region.height = height;
    region.pixels = pixels;
    for (DvbSubColour& colour : region.palette)
        colour = 0;
    return region;
}

TEST(DvbRegionColours, OpaqueColoursTakeTheNearestEntryOthersLeaveThePixel)
{
    ColourMapEntry map[256];
    for (ColourMapEntry& entry : map)
        entry = {128, 128, 128, false};
    map[0] = {255, 0, 0, false};  // erases: never taken
    map[40] = {250, 10, 0, false};
    map[41] = {250, 250, 250, false};
    map[42] = {0, 0, 0, true};  // see-through: never taken
    map[43] = {20, 20, 20, false};

    DvbSubShownRegion region = Region(0, 0, 6, 1, {1, 2, 3, 4, 5, 6});
    const struct {
        int pixel;
        DvbSubColour colour;
        int withMap, withoutMap;  // entry drawn with the colour map, and without one
    } cases[] = {
        {1, kOpaqueRed, 40, 26},                    // red is dark: the outline colour without a map
        {2, 0xFFFFFF80, 41, 31},                    // half opaque counts as opaque
        {3, 0xFFFFFF7F, kLeavePixel, kLeavePixel},  // more transparent than opaque
        {4, 0x00000000, kLeavePixel, kLeavePixel},
        {5, 0x000000FF, 43, 26},
        {6, 0xC0C0C0FF, 41, 31},
        {7, kOpaqueRed, kLeavePixel, kLeavePixel},  // no pixel uses it
    };
    for (const auto& c : cases)
        region.palette[c.pixel] = c.colour;
    int16_t withMap[256], withoutMap[256];
    MatchRegionColours(region, {map, 31, 26}, withMap);
    MatchRegionColours(region, {nullptr, 31, 26}, withoutMap);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixel);
        EXPECT_EQ(withMap[c.pixel], c.withMap);
        EXPECT_EQ(withoutMap[c.pixel], c.withoutMap);
    }
}

TEST(DvbRegionPlace, ScaledFromTheDisplayToTheScreen)
{
    const struct {
        const char* what;
        int x, y, width, height, displayWidth, displayHeight;
        ScreenArea area;
    } cases[] = {
        {"SD as it is", 100, 450, 500, 60, 720, 576, {100, 450, 500, 60}},
        {"HD", 480, 900, 960, 108, 1920, 1080, {180, 480, 360, 57}},
        {"no display size", 10, 20, 30, 40, 0, 0, {10, 20, 30, 40}},
        {"far off the screen", 65535, 65535, 65535, 65535, 720, 576, {65535, 65535, 65535, 65535}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenArea area =
            RegionOnScreen(Region(c.x, c.y, c.width, c.height, {}), c.displayWidth, c.displayHeight);
        EXPECT_EQ(area.x, c.area.x);
        EXPECT_EQ(area.y, c.area.y);
        EXPECT_EQ(area.width, c.area.width);
        EXPECT_EQ(area.height, c.area.height);
    }
}

class DvbRegionDrawing : public testing::Test {
protected:
    // The screen filled with 7; entry n of the region draws as n + 100, entry 0 is left alone.
    void Draw(const DvbSubShownRegion& region, const ScreenArea& area)
    {
        int16_t entries[256];
        for (int i = 0; i < 256; i++)
            entries[i] = i == 0 ? kLeavePixel : int16_t(i + 100);
        DrawDvbRegion(&display_.fb, region, entries, area);
    }

    OpenDisplay display_;
    HeapScreen screen_{&display_.fb, kScreenWidth, kScreenHeight, 7};
};

TEST_F(DvbRegionDrawing, EachScreenPixelTakesTheRegionPixelUnderItsCentre)
{
    // 4 x 2 doubled to 8 x 4: each region pixel becomes a 2 x 2 block.
    Draw(Region(0, 0, 4, 2, {1, 2, 0, 3, 4, 5, 6, 0}), {300, 200, 8, 4});
    const std::vector<std::vector<int>> expected = {{101, 101, 102, 102, 7, 7, 103, 103},
                                                    {101, 101, 102, 102, 7, 7, 103, 103},
                                                    {104, 104, 105, 105, 106, 106, 7, 7},
                                                    {104, 104, 105, 105, 106, 106, 7, 7}};
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 8; column++)
            EXPECT_EQ(display_.Pixel(300 + column, 200 + row), expected[row][column]) << row << "," << column;
    EXPECT_EQ(display_.Pixel(299, 200), 7);
    EXPECT_EQ(display_.Pixel(308, 200), 7);
    EXPECT_EQ(display_.Pixel(300, 204), 7);

    // Halved: a screen pixel's centre falls on the second of each pair.
    Draw(Region(0, 0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}), {10, 10, 2, 1});
    EXPECT_EQ(display_.Pixel(10, 10), 106);
    EXPECT_EQ(display_.Pixel(11, 10), 108);
}

// Regions reaching past any edge are cut there; the sanitizer build checks every access.
TEST_F(DvbRegionDrawing, ClippedAtTheScreenEdges)
{
    const DvbSubShownRegion region = Region(0, 0, 4, 4, std::vector<uint8_t>(16, 9));
    Draw(region, {-2, -2, 4, 4});
    Draw(region, {718, 574, 4, 4});
    Draw(region, {-100000, 100, 4, 4});
    Draw(region, {100, 100000, 4, 4});
    EXPECT_EQ(display_.Pixel(0, 0), 109);
    EXPECT_EQ(display_.Pixel(1, 1), 109);
    EXPECT_EQ(display_.Pixel(2, 0), 7);
    EXPECT_EQ(display_.Pixel(719, 575), 109);
    EXPECT_EQ(display_.Pixel(717, 575), 7);
}

TEST_F(DvbRegionDrawing, ARegionShortOfPixelsIsNotDrawn)
{
    Draw(Region(0, 0, 4, 4, std::vector<uint8_t>(15, 9)), {50, 50, 4, 4});
    EXPECT_EQ(display_.Pixel(50, 50), 7);
}

}  // namespace
