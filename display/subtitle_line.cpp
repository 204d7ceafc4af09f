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

}  // namespace

void WidenBand(TezoApp& app, long long top, long long bottom)
{
    const ScreenBand band = WidenedBand({app.bandTop, app.bandBottom}, top, bottom);
    app.bandTop = band.top;
    app.bandBottom = band.bottom;
}

bool TezoApp::IsDisabled()
{
    FILE* flag = fopen(RootedPath("/tmp/.Tezo_Disable").c_str(), "rt");
    if (flag == nullptr)
        return false;
    fclose(flag);
    return true;
}

void DrawPageLine(TezoApp& app, const SubtitlePage& page, const PageLayout& layout, const LaidOutLine& line)
{
    char32_t text[kSubtitleTextBytes];
    CopyLineText(page, line, text);
    int drawn = 0;
    if (line.visible) {
        const LineLook look = {layout.layout.size,        Settings.UseBackground == 1 || Settings.UseBackground == 2,
                               layout.layout.glyphHeight, layout.layout.depth,
                               Settings.BackgroundColor,  Settings.UseBackground != 1,
                               Settings.OutlineSize,      Settings.OutlineColor,
                               Settings.TextColor,        page.colours[line.line] + line.start};
        drawn = DrawOutlinedLine(app.display, text, line.x, static_cast<int>(line.baseline), line.avail,
                                 std::min(line.width, line.avail), look);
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
