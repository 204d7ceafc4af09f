// Drawing one subtitle line where the page layout puts it, and keeping clear of enigma's own
// windows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/framebuffer.h"
#include "display/outlined_text.h"
#include "display/subtitle_page.h"
#include "display/utf8.h"
#include "platform/paths.h"

namespace {

// A glyph is at most 255 pixels: a line whose baseline is this far off the screen cannot reach it.
const long long kReach = 1024;

// Debugging aid for tests on a virtual receiver: with TEZO_TRACE_SUBTITLES naming a file, the
// part of every line that was drawn is appended to it as the font engine got it, in UTF-8.
// Unset, it costs one getenv.
void TraceSubtitleLine(const char32_t* text, int length)
{
    static FILE* const trace = [] {
        const char* path = getenv("TEZO_TRACE_SUBTITLES");
        return path != nullptr && *path != '\0' ? fopen(path, "a") : nullptr;
    }();
    if (trace == nullptr)
        return;
    fprintf(trace, "%s\n", Utf8FromCodePoints(std::u32string(text, static_cast<size_t>(length)).c_str()).c_str());
    fflush(trace);
}

} // namespace

void WidenBand(TezoApp& app, long long top, long long bottom)
{
    if (bottom < 0 || top >= kScreenHeight || top > bottom)
        return;
    app.bandTop = static_cast<int>(std::min<long long>(app.bandTop, std::max(top, 0LL)));
    const long long lowest = std::min<long long>(bottom, kScreenHeight - 1);
    app.bandBottom = static_cast<int>(std::max<long long>(app.bandBottom, lowest));
}

namespace {

// A line that fits starts where it always has; one that does not starts inside the safe margin
// and is cut at the screen's edge, so that its beginning shows.
int LineColumn(const LineRoom& room, int width)
{
    const int x = LineStart(room, width);
    return room.centred && !LineFits(room, width) ? std::max(x, kSafeMargin + room.leftPad) : x;
}

} // namespace

bool TezoApp::IsDisabled()
{
    FILE* flag = fopen(RootedPath("/tmp/.Tezo_Disable").c_str(), "rt");
    if (flag == nullptr)
        return false;
    fclose(flag);
    return true;
}

void DrawPageLine(TezoApp& app, const char32_t* text, const uint8_t* colours, long long baseline,
                  const LineLayout& layout, const LineRoom& room)
{
    int drawn = 0;
    if (baseline > -kReach && baseline < kScreenHeight + kReach) {
        // The rows a line touches, also where a small or negative row space leaves them outside the pitch.
        const long long outline = std::max(Settings.OutlineSize, 0);
        WidenBand(app, baseline - std::max<long long>(layout.pitch, layout.glyphHeight + outline) - 1,
                  baseline + std::max<long long>(app.bandMargin, layout.depth + outline) + 1);
        int width = 0, tallest = 0, deepest = 0;
        app.display->MeasureText(layout.size, text, &width, &tallest, &deepest);
        const int x = LineColumn(room, width);
        const int avail = kScreenWidth - x;
        const LineLook look = {layout.size,
                               Settings.UseBackground == 1 || Settings.UseBackground == 2,
                               layout.glyphHeight,
                               layout.depth,
                               Settings.BackgroundColor,
                               Settings.UseBackground != 1,
                               Settings.OutlineSize,
                               Settings.OutlineColor,
                               Settings.TextColor,
                               colours};
        drawn = DrawOutlinedLine(app.display, text, x, static_cast<int>(baseline), avail, std::min(width, avail), look);
    }
    TraceSubtitleLine(text, drawn);
}

bool TezoApp::IsDvbPixel(int x, int y, int colour) const
{
    if (!dvbOwnColours[colour])
        return false;
    for (int i = 0; i < dvbAreaCount; i++) {
        const ScreenArea& area = dvbAreas[i];
        if (x >= area.x && x - area.x < area.width && y >= area.y && y - area.y < area.height)
            return true;
    }
    return false;
}

// The teletext colours in use, and the DVB subtitle shown, are this program's own too.
bool TezoApp::IsForeignPixel(int y)
{
    const int x = 180;
    const int v = display->ReadPixel(x, y);
    if (v == 0 || v == Settings.TextColor || v == Settings.OutlineColor || v == Settings.BackgroundColor ||
        IsDvbPixel(x, y, v))
        return false;
    for (uint8_t own : teletextPalette)
        if (v == own)
            return false;
    return true;
}

bool TezoApp::EnigmaHasScreen()
{
    for (int y = 0; y <= 570; y += 15)
        if (IsForeignPixel(y))
            return true;
    return false;
}

// Once nothing of a DVB subtitle is left, its colours are enigma's again.
void TezoApp::EraseBand()
{
    for (int y = bandTop; y <= bandBottom; y++)
        display->ClearRow(y);
    bandBottom = 0;
    bandTop = 576;
    memset(dvbOwnColours, 0, sizeof dvbOwnColours);
    dvbAreaCount = 0;
}

void TezoApp::ClearSubtitleArea()
{
    if (display->ScreenCutShort())
        return;
    for (int y = bandTop; y <= bandBottom; y += 5)
        if (IsForeignPixel(y))
            return;
    EraseBand();
}
