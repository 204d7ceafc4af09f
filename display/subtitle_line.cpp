// Drawing one subtitle line, and keeping clear of enigma's own windows.
#include <cstdio>
#include <cstdlib>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/framebuffer.h"
#include "display/outlined_text.h"
#include "display/utf8.h"
#include "platform/paths.h"

namespace {

const int kLowestBaseline = 530;

struct LineLayout {
    int glyphHeight;
    int depth;
    int pitch;
    int topOffset;
    int size;
};

LineLayout LayoutFor(const TezoApp& app)
{
    if (app.videoFormat == 4) {
        const LineMetrics& m = app.normalMetrics;
        return {m.glyphHeight, m.descent, m.glyphHeight + m.descent + Settings.RowSpace, Settings.StartYPos,
                Settings.FontSize};
    }
    const LineMetrics& m = app.wideMetrics;
    return {m.glyphHeight, m.descent, m.glyphHeight + m.descent + Settings.WideRowSpace, Settings.WideStartYPos,
            Settings.WideFontSize};
}

// Debugging aid for tests on a virtual receiver: with TEZO_TRACE_SUBTITLES naming a file, every
// line drawn is appended to it as the font engine gets it, in UTF-8. Unset, it costs one getenv.
void TraceSubtitleLine(const char32_t* text)
{
    static FILE* const trace = [] {
        const char* path = getenv("TEZO_TRACE_SUBTITLES");
        return path != nullptr && *path != '\0' ? fopen(path, "a") : nullptr;
    }();
    if (trace == nullptr)
        return;
    fprintf(trace, "%s\n", Utf8FromCodePoints(text).c_str());
    fflush(trace);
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

void TezoApp::DrawSubtitleLine(const char32_t* text, int rowIndex, const uint8_t* colours)
{
    if (IsDisabled())
        return;
    TraceSubtitleLine(text);
    const int slot = (rowIndex - 21) / 2;
    const LineLayout layout = LayoutFor(*this);
    const int baseline = layout.topOffset + slot * layout.pitch + kLowestBaseline;
    int x = Settings.StartXPos + 90;
    int avail = 720 - x;
    if (baseline - layout.pitch - 1 < bandTop)
        bandTop = baseline - layout.pitch - 1;
    if (baseline + bandMargin + 1 > bandBottom)
        bandBottom = baseline + bandMargin + 1;

    int width = 0, tallest = 0, deepest = 0;
    display->MeasureText(layout.size, text, &width, &tallest, &deepest);
    if (Settings.CenterText == 1) {
        x = (720 - width) / 2 + 1;
        avail = 720;
    }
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
    DrawOutlinedLine(display, text, x, baseline, avail, width, look);
}

// The teletext colours in use are this program's own too.
bool TezoApp::IsForeignPixel(int y)
{
    const int v = display->ReadPixel(180, y);
    if (v == 0 || v == Settings.TextColor || v == Settings.OutlineColor || v == Settings.BackgroundColor)
        return false;
    for (uint8_t own : teletextPalette)
        if (v == own)
            return false;
    return true;
}

void TezoApp::ClearSubtitleArea()
{
    if (display->ScreenCutShort())
        return;
    for (int y = bandTop; y <= bandBottom; y += 5)
        if (IsForeignPixel(y))
            return;
    for (int y = bandTop; y <= bandBottom; y++)
        display->ClearRow(y);
    bandBottom = 0;
    bandTop = 576;
}
