// Clipped drawing into the screen surface.
#include "platform/enigma/gpainter.h"

#include <cstring>
#include <vector>

#include "platform/enigma/gfont.h"

namespace {

// A function-local static is built on first use, so it exists whenever any caller reaches it. It
// starts with null pixels until a host attaches a screen or gScreen falls back to its own buffer.
gSurface& ScreenSurface()
{
    static gSurface surface;
    return surface;
}

}  // namespace

gSurface& gScreen()
{
    gSurface& surface = ScreenSurface();
    // Null pixels mean no host screen was attached. The 720 x 576 buffer, with stride 720, then
    // becomes the screen and stays so until gAttachScreen replaces it.
    if (surface.pixels == nullptr) {
        static std::vector<uint8_t> privateBuffer(720 * 576);
        surface = gSurface{privateBuffer.data(), 720, 576, 720};
    }
    return surface;
}

void gAttachScreen(uint8_t* pixels, int width, int height, int stride)
{
    ScreenSurface() = gSurface{pixels, width, height, stride};
}

int gTextWidth(const std::string& text)
{
    return FontTextWidth(text);
}

int gLineHeight()
{
    return FontLineHeight();
}

// The clip is cut to the surface bounds once here, so fill and renderText only intersect with
// clip_ to stay inside the pixels.
gPainter::gPainter(const gSurface& surface, const eRect& clip, ePoint origin)
    : surface_(surface), clip_(clip.intersected(eRect(0, 0, surface.width, surface.height))), origin_(origin)
{
}

void gPainter::fill(const eRect& area)
{
    // The area is relative to origin_. For example, area (10, 10, 50, 20) with origin (100, 40)
    // fills surface rows 50 to 69 and columns 110 to 159, less whatever lies outside clip_.
    const eRect r = area.translated(origin_.x, origin_.y).intersected(clip_);
    for (int y = r.top(); y < r.bottom(); y++)
        memset(surface_.pixels + size_t(y) * surface_.stride + r.left(), uint8_t(foreground_.color), size_t(r.width()));
}

void gPainter::frame(const eRect& area, int thickness)
{
    // The top and bottom strips span the full width and the side strips the full height, so each
    // corner is filled twice in the same colour.
    fill(eRect(area.left(), area.top(), area.width(), thickness));
    fill(eRect(area.left(), area.bottom() - thickness, area.width(), thickness));
    fill(eRect(area.left(), area.top(), thickness, area.height()));
    fill(eRect(area.right() - thickness, area.top(), thickness, area.height()));
}

void gPainter::renderText(const eRect& area, const std::string& text, int alignment)
{
    const eRect box = area.translated(origin_.x, origin_.y);
    const eRect clip = box.intersected(clip_);
    if (clip.isEmpty())
        return;
    const int width = FontTextWidth(text);
    int x = box.left();
    // With a box 200 wide and text 120 wide, centring adds 40 and right alignment adds 80. Text
    // wider than the box gives a negative offset, which the clamp below turns into the left edge.
    if (alignment == alignCenter)
        x += (box.width() - width) / 2;
    else if (alignment == alignRight)
        x += box.width() - width;
    if (x < box.left())
        x = box.left();
    // The line box is centred, then moved down by the ascender. For a box 30 high, a line height
    // of 22 and an ascender of 17, the baseline is top + 4 + 17.
    const int baseline = box.top() + (box.height() - FontLineHeight()) / 2 + FontAscender();
    FontDrawText(surface_, clip, x, baseline, text, uint8_t(foreground_.color));
}
