// Drawing one subtitle line, and keeping clear of enigma's own windows.
#include <cstdio>
#include <cstdlib>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/framebuffer.h"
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

void DrawOutline(FrameBuffer* display, const char* text, int x, int baseline, int avail, int size)
{
    const int s = Settings.OutlineSize;
    const int positions[8][2] = {
        {x - s, baseline - s}, {x - s, baseline + s}, {x + s, baseline - s}, {x + s, baseline + s},
        {x + s, baseline},     {x - s, baseline},     {x, baseline + s},     {x, baseline - s},
    };
    const int passes = s >= 2 ? 8 : 4;
    for (int i = 0; i < passes; i++)
        display->DrawText(text, positions[i][0], positions[i][1], avail, size, Settings.OutlineColor);
}

// Debugging aid for tests on a virtual receiver: with TEZO_TRACE_SUBTITLES naming a file, every
// line drawn is appended to it as the font engine gets it (Latin-1). Unset, it costs one getenv.
void TraceSubtitleLine(const char* text)
{
    static FILE* const trace = [] {
        const char* path = getenv("TEZO_TRACE_SUBTITLES");
        return path != nullptr && *path != '\0' ? fopen(path, "a") : nullptr;
    }();
    if (trace == nullptr)
        return;
    fprintf(trace, "%s\n", text);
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

void TezoApp::DrawSubtitleLine(const char* text, int rowIndex)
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
    const bool background = Settings.UseBackground == 1 || Settings.UseBackground == 2;
    const bool outline = Settings.UseBackground != 1;
    if (background)
        display->FillRect(x - layout.depth / 2, baseline - layout.glyphHeight, width + layout.depth,
                          layout.glyphHeight + layout.depth, Settings.BackgroundColor);
    if (outline)
        DrawOutline(display, text, x, baseline, avail, layout.size);
    display->DrawText(text, x, baseline, avail, layout.size, Settings.TextColor);
}

bool TezoApp::IsForeignPixel(int y)
{
    const int v = display->ReadPixel(180, y);
    return v != 0 && v != Settings.TextColor && v != Settings.OutlineColor && v != Settings.BackgroundColor;
}

void TezoApp::ClearSubtitleArea()
{
    for (int y = bandTop; y <= bandBottom; y += 5)
        if (IsForeignPixel(y))
            return;
    for (int y = bandTop; y <= bandBottom; y++)
        display->ClearRow(y);
    bandBottom = 0;
    bandTop = 576;
}
