// The outline passes and the lines built from them: subtitle lines and the start banner.
#include "display/outlined_text.h"

namespace {

// Thin outlines need only the four diagonal copies; from two pixels on the gaps show.
void DrawOutline(FrameBuffer* display, const char32_t* text, int x, int baseline, int avail, const LineLook& look)
{
    const int s = look.outlineSize;
    const int positions[8][2] = {
        {x - s, baseline - s}, {x - s, baseline + s}, {x + s, baseline - s}, {x + s, baseline + s},
        {x + s, baseline},     {x - s, baseline},     {x, baseline + s},     {x, baseline - s},
    };
    const int passes = s >= 2 ? 8 : 4;
    for (int i = 0; i < passes; i++)
        display->DrawText(text, positions[i][0], positions[i][1], avail, look.size, look.outlineColour);
}

}  // namespace

int DrawOutlinedLine(FrameBuffer* display, const char32_t* text, int x, int baseline, int avail, int width,
                     const LineLook& look)
{
    if (look.box)
        display->FillRect(x - look.depth / 2, baseline - look.glyphHeight, width + look.depth,
                          look.glyphHeight + look.depth, look.boxColour);
    if (look.outline)
        DrawOutline(display, text, x, baseline, avail, look);
    return display->DrawText(text, x, baseline, avail, look.size, look.textColour, look.textColours);
}

void DrawStartBanner(FrameBuffer* display, const char32_t* text)
{
    const LineLook look = {20, false, 0, 0, 0, true, 1, 24, 31};
    int width = 0, tallest = 0, deepest = 0;
    display->MeasureText(look.size, text, &width, &tallest, &deepest);
    DrawOutlinedLine(display, text, (kScreenWidth - width) / 2 + 1, 45, kScreenWidth, width, look);
}
