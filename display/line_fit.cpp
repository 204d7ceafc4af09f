// Fitting a page's lines between the safe margins: one size for the whole page, the largest of a
// few steps below the setting at which its widest line fits.
#include "display/line_fit.h"

#include <algorithm>

namespace {

// A teletext row holds at most 40 characters; anything longer is not broken.
const int kLongestText = 255;

int WidestText(TextMeasure& measure, int size, const char32_t* const* texts, int count)
{
    int widest = 0;
    for (int i = 0; i < count; i++)
        widest = std::max(widest, measure.Width(size, texts[i]));
    return widest;
}

bool PageFits(TextMeasure& measure, int size, const char32_t* const* texts, int count, const LineRoom& room)
{
    return LineFits(room, WidestText(measure, size, texts, count));
}

// A shrunk page takes one of a few sizes, in twelfths of the setting down to eight twelfths:
// the font cache keeps few sizes, and pages do not change size for a pixel of width.
const int kTwelfths = 12;
const int kSmallestTwelfths = 8;

int ShrunkSize(int size, int twelfths)
{
    return static_cast<int>((static_cast<long long>(size) * twelfths + kTwelfths / 2) / kTwelfths);
}

bool TextFits(TextMeasure& measure, int size, const char32_t* text, const LineRoom& room)
{
    return LineFits(room, measure.Width(size, text));
}

}  // namespace

int LineStart(const LineRoom& room, int width)
{
    return room.centred ? (kScreenWidth - width) / 2 + 1 : room.left;
}

bool LineFits(const LineRoom& room, int width)
{
    const long long x = LineStart(room, width);
    if (room.centred && x - room.leftPad < kSafeMargin)
        return false;
    return x + width + room.rightPad <= kScreenWidth - kSafeMargin;
}

int SmallestFittedSize(int size)
{
    return ShrunkSize(size, kSmallestTwelfths);
}

int FitSize(TextMeasure& measure, int size, const char32_t* const* texts, int count, const LineRoom& room)
{
    const int widest = WidestText(measure, size, texts, count);
    if (widest == 0 || LineFits(room, widest))
        return size;
    for (int twelfths = kTwelfths - 1; twelfths > kSmallestTwelfths; twelfths--) {
        const int shrunk = ShrunkSize(size, twelfths);
        if (shrunk < size && PageFits(measure, shrunk, texts, count, room))
            return shrunk;
    }
    return std::min(size, SmallestFittedSize(size));
}

void BreakLine(TextMeasure& measure, int size, const char32_t* text, const LineRoom& room, int* headLength,
               int* restStart)
{
    int length = 0;
    while (length <= kLongestText && text[length] != 0)
        length++;
    *headLength = length;
    *restStart = -1;
    if (length > kLongestText || TextFits(measure, size, text, room))
        return;
    char32_t head[kLongestText + 1];
    for (int blank = length - 1; blank > 0; blank--) {
        // Only the first blank of a run: the head never ends in one.
        if (text[blank] != U' ' || text[blank - 1] == U' ')
            continue;
        std::copy(text, text + blank, head);
        head[blank] = 0;
        if (!TextFits(measure, size, head, room))
            continue;
        int rest = blank;
        while (text[rest] == U' ')
            rest++;
        *headLength = blank;
        *restStart = text[rest] == 0 ? -1 : rest;
        return;
    }
}
