// The layout of a subtitle page, from values alone: the size its lines are drawn at, where each
// row of text lies and which rows of the screen the page may touch. Nothing is drawn here.
#pragma once
#include <cstdint>

#include "display/line_fit.h"
#include "display/subtitle_text.h"

const int kPageRows = 23;
// A row of at most 37 characters breaks into at most 19 pieces.
const int kMaxLaidOutLines = kPageRows * (kSubtitleTextBytes / 2);

// The boxed rows of a page, top to bottom.
struct SubtitlePage {
    int count;
    int rowIndex[kPageRows];  // teletext row minus 1
    char32_t text[kPageRows][kSubtitleTextBytes];
    uint8_t colours[kPageRows][kSubtitleTextBytes];  // palette index of each character
};

// Rows of the screen, top to bottom; none when top > bottom.
struct ScreenBand {
    int top;
    int bottom;
};
const ScreenBand kEmptyBand = {kScreenHeight, 0};

// The band grown by the rows top..bottom, as far as they lie on the screen.
ScreenBand WidenedBand(ScreenBand band, long long top, long long bottom);

// The settings' values a layout depends on, named as in the settings file; bandMargin is the
// rows below a baseline that count as drawn.
struct PageLayoutSettings {
    int FontSize;
    int WideFontSize;
    int RowSpace;
    int WideRowSpace;
    int StartYPos;
    int WideStartYPos;
    int StartXPos;
    int CenterText;
    int UseBackground;
    int OutlineSize;
    int bandMargin;
};

// Wide arithmetic: the settings may hold anything an int can.
struct LineLayout {
    int size;
    int glyphHeight;
    int depth;
    long long pitch;
};

// A row of text: characters start .. start + length - 1 of a page line, and its baseline. Only
// a row near enough to the screen to show (`visible`) is drawn: from column x, clipped `avail`
// pixels further on, `width` its measured width.
struct LaidOutLine {
    int line;
    int start;
    int length;
    long long baseline;
    bool visible;
    int x;
    int avail;
    int width;
};

struct PageLayout {
    LineLayout layout;
    int count;
    LaidOutLine lines[kMaxLaidOutLines];
    ScreenBand band;  // the rows the drawn lines may touch
};

// The characters of a row, zero-terminated.
void CopyLineText(const SubtitlePage& page, const LaidOutLine& line, char32_t text[kSubtitleTextBytes]);

// The whole page at one size, small enough for its widest line to keep clear of the safe
// margins; lines still too long broken at a blank; the lowest row on the baseline its slot
// gives, the others one pitch higher for each row between. pictureFormat as enigma reports it
// (kPictureFormat4x3; any other value lays out for 16:9).
PageLayout LayOutPage(const SubtitlePage& page, const PageLayoutSettings& settings, int pictureFormat,
                      TextMeasure& measure);
