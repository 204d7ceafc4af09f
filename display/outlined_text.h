// Text as the worker draws it on the OSD: a subtitle line (box, outline, text) and the start banner.
#pragma once
#include "display/framebuffer.h"

struct LineLook {
    int size;
    bool box;  // a filled box behind the text: glyphHeight above the baseline, depth below
    int glyphHeight;
    int depth;
    int boxColour;
    bool outline;  // copies offset by outlineSize around the text, drawn before it
    int outlineSize;
    int outlineColour;
    int textColour;
    const uint8_t* textColours = nullptr;  // when given, the colour of each character of the text
};

// One line at `baseline` starting at x, clipped to `avail` pixels; `width` is its measured width.
// Returns how many characters of the text were drawn.
int DrawOutlinedLine(FrameBuffer* display, const char32_t* text, int x, int baseline, int avail, int width,
                     const LineLook& look);

// The banner shown at start: `text` centred, white on a one-pixel black outline, baseline 45.
void DrawStartBanner(FrameBuffer* display, const char32_t* text);
