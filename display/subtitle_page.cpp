// Laying out a subtitle page: one font size for all its lines, small enough for the widest to
// keep clear of the safe margins; lines still too long broken at a blank; rows placed upwards
// from the lowest one's baseline.
#include "display/subtitle_page.h"

#include <algorithm>
#include <string>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/framebuffer.h"

namespace {

const int kLowestBaseline = 530;
// A row of at most 37 characters breaks into at most 19 pieces.
const int kMaxPieces = kPageRows * (kSubtitleTextBytes / 2);

struct Piece {
    int line;
    int start;
    int length;
};

struct FormatSettings {
    int size;
    int rowSpace;
    int topOffset;
};

FormatSettings SettingsFor(const TezoApp& app)
{
    if (app.videoFormat == kPictureFormat4x3)
        return {Settings.FontSize, Settings.RowSpace, Settings.StartYPos};
    return {Settings.WideFontSize, Settings.WideRowSpace, Settings.WideStartYPos};
}

LineLayout LayoutAt(TezoApp& app, int size, int rowSpace)
{
    const LineMetrics& m = app.MetricsAt(size);
    return {size, m.glyphHeight, m.descent, static_cast<long long>(m.glyphHeight) + m.descent + rowSpace};
}

LineRoom RoomFor(int depth)
{
    const bool box = Settings.UseBackground == 1 || Settings.UseBackground == 2;
    const int outline = Settings.UseBackground != 1 ? std::max(Settings.OutlineSize, 0) : 0;
    const long long left = static_cast<long long>(Settings.StartXPos) + 90;
    LineRoom room = {Settings.CenterText == 1, 0, std::max(box ? depth / 2 : 0, outline),
                     std::max(box ? depth - depth / 2 : 0, outline)};
    room.left = static_cast<int>(std::min<long long>(std::max<long long>(left, room.leftPad), kScreenWidth));
    return room;
}

int Slot(int rowIndex)
{
    return (rowIndex - 21) / 2;
}

// Splits every line into the pieces drawn on rows of their own; returns how many.
int CutPieces(FrameBuffer* display, const SubtitlePage& page, int size, bool breakLines, const LineRoom& room,
              Piece* pieces)
{
    int count = 0;
    for (int line = 0; line < page.count; line++) {
        int start = 0;
        while (count < kMaxPieces) {
            int length = static_cast<int>(std::char_traits<char32_t>::length(page.text[line] + start));
            int rest = -1;
            if (breakLines)
                BreakLine(display, size, page.text[line] + start, room, &length, &rest);
            pieces[count++] = {line, start, length};
            if (rest < 0)
                break;
            start += rest;
        }
    }
    return count;
}

} // namespace

void TezoApp::DrawSubtitlePage(const SubtitlePage& page)
{
    if (page.count == 0 || IsDisabled())
        return;
    const FormatSettings format = SettingsFor(*this);
    const LineLayout specified = LayoutAt(*this, format.size, format.rowSpace);
    const LineRoom room = RoomFor(specified.depth);
    const char32_t* texts[kPageRows];
    for (int i = 0; i < page.count; i++)
        texts[i] = page.text[i];
    const int size = FitSize(display, format.size, texts, page.count, room);
    const LineLayout layout = size == format.size ? specified : LayoutAt(*this, size, format.rowSpace);

    Piece pieces[kMaxPieces];
    const bool breakLines = size != format.size && size == SmallestFittedSize(format.size);
    const int count = CutPieces(display, page, size, breakLines, room, pieces);

    // The lowest row keeps its specified baseline; each piece above it is one pitch higher,
    // each other row as many pitches as its slot says, plus the rows that breaks added below it.
    const int lowestSlot = Slot(page.rowIndex[page.count - 1]);
    const long long lowest = format.topOffset + lowestSlot * specified.pitch + kLowestBaseline;
    long long baselines[kMaxPieces];
    long long added = 0;
    for (int i = count - 1; i >= 0; i--) {
        const int slot = Slot(page.rowIndex[pieces[i].line]);
        baselines[i] = lowest - (lowestSlot - slot + added) * layout.pitch;
        if (i > 0 && pieces[i - 1].line == pieces[i].line)
            added++;
    }
    for (int i = 0; i < count; i++) {
        char32_t text[kSubtitleTextBytes];
        const char32_t* start = page.text[pieces[i].line] + pieces[i].start;
        std::copy(start, start + pieces[i].length, text);
        text[pieces[i].length] = 0;
        DrawPageLine(*this, text, page.colours[pieces[i].line] + pieces[i].start, baselines[i], layout, room);
    }
}
