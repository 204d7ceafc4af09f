// Drawing into the 8-bit on-screen display: palette colours, filled rectangles and text.
#pragma once
#include <cstdint>
#include <string>

#include "platform/enigma/geometry.h"

// A palette index of the on-screen display.
struct gColor {
    int color;
    gColor(int index = 0) : color(index) {}
    operator int() const { return color; }
};

// Eight-bit pixels, one byte per pixel, `stride` bytes per row.
struct gSurface {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Draws with coordinates relative to an origin and never outside the clip rectangle or the surface.
class gPainter {
public:
    enum { alignLeft = 0, alignRight = 1, alignCenter = 2 };

    gPainter(const gSurface& surface, const eRect& clip, ePoint origin);

    void setForegroundColor(const gColor& color) { foreground_ = color; }
    void setBackgroundColor(const gColor& color) { background_ = color; }
    const gColor& foregroundColor() const { return foreground_; }

    // Fills the rectangle in the foreground colour.
    void fill(const eRect& area);
    // Draws the outline of the rectangle, `thickness` pixels wide, in the foreground colour.
    void frame(const eRect& area, int thickness);
    // Draws one line of text, vertically centred in the area and aligned as asked, in the
    // foreground colour; text that does not fit is cut at the area's right edge.
    void renderText(const eRect& area, const std::string& text, int alignment);

private:
    gSurface surface_;
    eRect clip_;  // in surface coordinates
    ePoint origin_;
    gColor foreground_ = 31;
    gColor background_ = 0;
};

// The screen the widgets draw into. The host attaches its on-screen display; without one a
// private buffer of 720 x 576 is used.
gSurface& gScreen();
void gAttachScreen(uint8_t* pixels, int width, int height, int stride);

// Width in pixels of a line of text in the GUI font.
int gTextWidth(const std::string& text);
// Height of a line of text in the GUI font.
int gLineHeight();
