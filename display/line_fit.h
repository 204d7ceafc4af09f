// Keeping subtitle lines whole on screen: the font size a page needs to fit between the safe
// margins, and where a line too long even at the smallest size breaks.
#pragma once
#include "display/screen_area.h"
#include "display/text_measure.h"

// Old televisions hide the outer few percent of the picture, on either side.
const int kSafeMargin = 36;

// Where the lines of a page may lie: centred, or starting at column `left`; and how far the
// box and outline reach beyond the text's advance on either side.
struct LineRoom {
    bool centred;
    int left;
    int leftPad;
    int rightPad;
};

// Column at which a line of the given width starts: centred as the renderer always has.
int LineStart(const LineRoom& room, int width);
// True when a line of that width keeps clear of the safe margins (a left-aligned line keeps
// the start its settings give).
bool LineFits(const LineRoom& room, int width);

// Smallest size a page may shrink to: about two thirds of the setting.
int SmallestFittedSize(int size);

// `size` when every one of `count` texts fits at it; else the largest of the sizes 11/12, 10/12,
// 9/12 and 8/12 of it (rounded) at which they all fit; else the smallest of those.
int FitSize(TextMeasure& measure, int size, const char32_t* const* texts, int count, const LineRoom& room);

// Where a text that does not fit at `size` is broken: *headLength is the length of what stays
// on its row (its last blank that fits, blanks before it dropped) and *restStart where the
// continuation starts. A text that fits, or whose first word already does not, stays whole
// (*headLength = its length, *restStart = -1).
void BreakLine(TextMeasure& measure, int size, const char32_t* text, const LineRoom& room, int* headLength,
               int* restStart);
