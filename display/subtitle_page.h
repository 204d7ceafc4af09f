// A subtitle page as the renderer lays it out: the boxed rows it holds, top to bottom, and the
// size and pitch its lines are drawn at.
#pragma once
#include <cstdint>

#include "display/line_fit.h"
#include "display/subtitle_text.h"

class TezoApp;

const int kPageRows = 23;

struct SubtitlePage {
    int count;
    int rowIndex[kPageRows];  // teletext row minus 1
    char32_t text[kPageRows][kSubtitleTextBytes];
    uint8_t colours[kPageRows][kSubtitleTextBytes];  // palette index of each character
};

// Wide arithmetic: the settings may hold anything an int can.
struct LineLayout {
    int size;
    int glyphHeight;
    int depth;
    long long pitch;
};

// Makes the band of rows the renderer has drawn cover top..bottom as well, clamped to the screen.
void WidenBand(TezoApp& app, long long top, long long bottom);
// Draws one line, each character in its colour, with its baseline at `baseline`, where the room
// says, and widens the band by the rows it may touch, clamped to the screen.
void DrawPageLine(TezoApp& app, const char32_t* text, const uint8_t* colours, long long baseline,
                  const LineLayout& layout, const LineRoom& room);
