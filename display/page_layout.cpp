// Laying out a subtitle page: one font size for all its lines, small enough for the widest to
// keep clear of the safe margins; lines still too long broken at a blank; rows placed upwards
// from the lowest one's baseline.
#include "display/page_layout.h"

#include <algorithm>
#include <string>

#include "daemon/enigma_status.h"

namespace {

const int kLowestBaseline = 530;
// A glyph is at most 255 pixels: a line whose baseline is this far off the screen cannot reach it.
const long long kReach = 1024;

struct FormatSettings {
    int size;
    int rowSpace;
    int topOffset;
};

FormatSettings SettingsFor(const PageLayoutSettings& settings, int pictureFormat)
{
    if (pictureFormat == kPictureFormat4x3)
        return {settings.FontSize, settings.RowSpace, settings.StartYPos};
    return {settings.WideFontSize, settings.WideRowSpace, settings.WideStartYPos};
}

LineLayout LayoutAt(TextMeasure& measure, int size, int rowSpace)
{
    const LineMetrics m = measure.Metrics(size);
    return {size, m.glyphHeight, m.descent, static_cast<long long>(m.glyphHeight) + m.descent + rowSpace};
}

LineRoom RoomFor(const PageLayoutSettings& settings, int depth)
{
    const bool box = settings.UseBackground == 1 || settings.UseBackground == 2;
    const int outline = settings.UseBackground != 1 ? std::max(settings.OutlineSize, 0) : 0;
    const long long left = static_cast<long long>(settings.StartXPos) + 90;
    LineRoom room = {settings.CenterText == 1, 0, std::max(box ? depth / 2 : 0, outline),
                     std::max(box ? depth - depth / 2 : 0, outline)};
    room.left = static_cast<int>(std::min<long long>(std::max<long long>(left, room.leftPad), kScreenWidth));
    return room;
}

int Slot(int rowIndex)
{
    return (rowIndex - 21) / 2;
}

// Splits every line into the pieces drawn on rows of their own; returns how many.
int CutPieces(TextMeasure& measure, const SubtitlePage& page, int size, bool breakLines, const LineRoom& room,
              LaidOutLine* pieces)
{
    int count = 0;
    for (int line = 0; line < page.count; line++) {
        int start = 0;
        while (count < kMaxLaidOutLines) {
            int length = static_cast<int>(std::char_traits<char32_t>::length(page.text[line] + start));
            int rest = -1;
            if (breakLines)
                BreakLine(measure, size, page.text[line] + start, room, &length, &rest);
            pieces[count++] = {line, start, length, 0, false, 0, 0, 0};
            if (rest < 0)
                break;
            start += rest;
        }
    }
    return count;
}

// The lowest row keeps its specified baseline; each piece above it is one pitch higher, each
// other row as many pitches as its slot says, plus the rows that breaks added below it.
void PlaceRows(const SubtitlePage& page, int topOffset, long long specifiedPitch, PageLayout* layout)
{
    const int lowestSlot = Slot(page.rowIndex[page.count - 1]);
    const long long lowest = topOffset + lowestSlot * specifiedPitch + kLowestBaseline;
    const long long pitch = layout->layout.pitch;
    long long added = 0;
    for (int i = layout->count - 1; i >= 0; i--) {
        LaidOutLine& piece = layout->lines[i];
        piece.baseline = lowest - (lowestSlot - Slot(page.rowIndex[piece.line]) + added) * pitch;
        if (i > 0 && layout->lines[i - 1].line == piece.line)
            added++;
    }
}

// A line that fits starts where it always has; one that does not starts inside the safe margin
// and is cut at the screen's edge, so that its beginning shows.
int LineColumn(const LineRoom& room, int width)
{
    const int x = LineStart(room, width);
    return room.centred && !LineFits(room, width) ? std::max(x, kSafeMargin + room.leftPad) : x;
}

// Where a row near the screen starts, and the rows it may touch, also where a small or negative
// row space leaves them outside the pitch.
void PlaceColumn(const SubtitlePage& page, const PageLayoutSettings& settings, const LineRoom& room,
                 TextMeasure& measure, PageLayout* layout, LaidOutLine* piece)
{
    if (piece->baseline <= -kReach || piece->baseline >= kScreenHeight + kReach)
        return;
    const LineLayout& line = layout->layout;
    const long long outline = std::max(settings.OutlineSize, 0);
    const long long top = piece->baseline - std::max<long long>(line.pitch, line.glyphHeight + outline) - 1;
    const long long bottom = piece->baseline + std::max<long long>(settings.bandMargin, line.depth + outline) + 1;
    layout->band = WidenedBand(layout->band, top, bottom);
    char32_t text[kSubtitleTextBytes];
    CopyLineText(page, *piece, text);
    piece->visible = true;
    piece->width = measure.Width(line.size, text);
    piece->x = LineColumn(room, piece->width);
    piece->avail = kScreenWidth - piece->x;
}

}  // namespace

void CopyLineText(const SubtitlePage& page, const LaidOutLine& line, char32_t text[kSubtitleTextBytes])
{
    const char32_t* start = page.text[line.line] + line.start;
    std::copy(start, start + line.length, text);
    text[line.length] = 0;
}

ScreenBand WidenedBand(ScreenBand band, long long top, long long bottom)
{
    if (bottom < 0 || top >= kScreenHeight || top > bottom)
        return band;
    band.top = static_cast<int>(std::min<long long>(band.top, std::max(top, 0LL)));
    band.bottom = static_cast<int>(std::max<long long>(band.bottom, std::min<long long>(bottom, kScreenHeight - 1)));
    return band;
}

PageLayout LayOutPage(const SubtitlePage& page, const PageLayoutSettings& settings, int pictureFormat,
                      TextMeasure& measure)
{
    PageLayout layout;
    layout.layout = {0, 0, 0, 0};
    layout.count = 0;
    layout.band = kEmptyBand;
    if (page.count == 0)
        return layout;
    const FormatSettings format = SettingsFor(settings, pictureFormat);
    const LineLayout specified = LayoutAt(measure, format.size, format.rowSpace);
    layout.layout = specified;
    const LineRoom room = RoomFor(settings, specified.depth);
    const char32_t* texts[kPageRows];
    for (int i = 0; i < page.count; i++)
        texts[i] = page.text[i];
    const int size = FitSize(measure, format.size, texts, page.count, room);
    if (size != format.size)
        layout.layout = LayoutAt(measure, size, format.rowSpace);

    const bool breakLines = size != format.size && size == SmallestFittedSize(format.size);
    layout.count = CutPieces(measure, page, size, breakLines, room, layout.lines);
    PlaceRows(page, format.topOffset, specified.pitch, &layout);
    for (int i = 0; i < layout.count; i++)
        PlaceColumn(page, settings, room, measure, &layout, &layout.lines[i]);
    return layout;
}
