// DVB subtitle pixels to OSD pixels: a colour lookup per region and a nearest-pixel scaling.
#include "display/dvb_region_drawing.h"

#include <algorithm>

#include "display/framebuffer.h"
#include "display/teletext_colours.h"

namespace {

// The lowest byte is read as opacity: below 0x80, less than half, the colour counts as see-through
// and leaves its pixel alone.
bool MostlyTransparent(DvbSubColour colour)
{
    return (colour & 0xFF) < 0x80;
}

// One 8-bit channel of the colour; EntryFor reads red at shift 24, green at 16 and blue at 8.
int Component(DvbSubColour colour, int shift)
{
    return int(colour >> shift & 0xFF);
}

int EntryFor(DvbSubColour colour, const DvbColourTarget& target)
{
    const int red = Component(colour, 24), green = Component(colour, 16), blue = Component(colour, 8);
    // With a map the nearest opaque entry wins; without one, luma weights summing to 1000 are
    // tested against 128 * 1000, so pure white (255000) is light and pure blue (255 * 114 = 29070)
    // is dark.
    if (target.map != nullptr)
        return NearestOpaqueEntry(target.map, red, green, blue);
    // ITU-R BT.601 luma.
    return red * 299 + green * 587 + blue * 114 >= 128 * 1000 ? target.lightColour : target.darkColour;
}

// The result is clamped to plus or minus 2^24, so right - left and later sums stay inside int; for
// example x = 960 on a 1920-wide display gives 360.
int Scaled(long long value, int screen, int display)
{
    const long long scaled = value * screen / display;
    return int(std::max<long long>(std::min<long long>(scaled, 1 << 24), -(1 << 24)));
}

}  // namespace

// Only palette indices that some pixel uses get an entry; an empty region leaves all 256 as
// kLeavePixel.
void MatchRegionColours(const DvbSubShownRegion& region, const DvbColourTarget& target, int16_t entries[256])
{
    bool used[256] = {};
    for (const uint8_t pixel : region.pixels)
        used[pixel] = true;
    for (int i = 0; i < 256; i++) {
        const DvbSubColour colour = region.palette[i];
        entries[i] = used[i] && !MostlyTransparent(colour) ? int16_t(EntryFor(colour, target)) : kLeavePixel;
    }
}

// A display size of 0 or below falls back to the screen's, which leaves the region unscaled. Edges
// are scaled, not sizes, so two regions sharing an edge in the stream still share it on screen.
ScreenArea RegionOnScreen(const DvbSubShownRegion& region, int displayWidth, int displayHeight)
{
    const int width = displayWidth > 0 ? displayWidth : kScreenWidth;
    const int height = displayHeight > 0 ? displayHeight : kScreenHeight;
    const int left = Scaled(region.x, kScreenWidth, width);
    const int top = Scaled(region.y, kScreenHeight, height);
    // The sum is widened first, so x + width cannot overflow int.
    const int right = Scaled(static_cast<long long>(region.x) + region.width, kScreenWidth, width);
    const int bottom = Scaled(static_cast<long long>(region.y) + region.height, kScreenHeight, height);
    return {left, top, right - left, bottom - top};
}

void DrawDvbRegion(FrameBuffer* display, const DvbSubShownRegion& region, const int16_t entries[256],
                   const ScreenArea& area)
{
    // Every source row read below lies inside pixels, because a buffer shorter than width * height
    // draws nothing.
    if (area.width <= 0 || area.height <= 0 ||
        region.pixels.size() < static_cast<size_t>(region.width) * static_cast<size_t>(region.height))
        return;
    const int firstColumn = std::max(area.x, 0);
    const int endColumn = std::min(area.x + area.width, kScreenWidth);
    if (firstColumn >= endColumn)
        return;
    // An SD stream's regions are drawn as they are; others through a column map.
    const bool unscaled = area.width == region.width;
    uint8_t row[kScreenWidth];
    int sourceColumn[kScreenWidth];
    for (int column = firstColumn; column < endColumn && !unscaled; column++)
        sourceColumn[column - firstColumn] = int((2LL * (column - area.x) + 1) * region.width / (2LL * area.width));
    const int endRow = std::min(area.y + area.height, kScreenHeight);
    for (int y = std::max(area.y, 0); y < endRow; y++) {
        // Because y - area.y < area.height, sourceRow stays below region.height.
        const long long sourceRow = (2LL * (y - area.y) + 1) * region.height / (2LL * area.height);
        const uint8_t* source = region.pixels.data() + sourceRow * region.width;
        if (unscaled) {
            // The offset skips the source columns cut off left of the screen.
            display->PutIndexedRow(firstColumn, y, source + (firstColumn - area.x), entries, endColumn - firstColumn);
            continue;
        }
        for (int column = firstColumn; column < endColumn; column++)
            row[column - firstColumn] = source[sourceColumn[column - firstColumn]];
        display->PutIndexedRow(firstColumn, y, row, entries, endColumn - firstColumn);
    }
}
