// Drawing a subtitle page: laid out (display/page_layout.h) from the settings, the picture
// format and the worker's font, then drawn row by row.
#include "display/subtitle_page.h"

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/framebuffer.h"

namespace {

// Widths from the font engine; line metrics as the application object keeps them, measured once
// per size.
class WorkerTextMeasure : public TextMeasure {
public:
    explicit WorkerTextMeasure(TezoApp& app) : app_(app) {}

    int Width(int size, const char32_t* text) override
    {
        int width = 0, tallest = 0, deepest = 0;
        app_.display->MeasureText(size, text, &width, &tallest, &deepest);
        return width;
    }

    LineMetrics Metrics(int size) override { return app_.MetricsAt(size); }

private:
    TezoApp& app_;
};

PageLayoutSettings LayoutSettings(const TezoApp& app)
{
    return {Settings.FontSize,      Settings.WideFontSize,  Settings.RowSpace,  Settings.WideRowSpace,
            Settings.StartYPos,     Settings.WideStartYPos, Settings.StartXPos, Settings.CenterText,
            Settings.UseBackground, Settings.OutlineSize,   app.bandMargin};
}

}  // namespace

void TezoApp::DrawSubtitlePage(const SubtitlePage& page)
{
    if (page.count == 0 || IsDisabled())
        return;
    WorkerTextMeasure measure(*this);
    const PageLayout layout = LayOutPage(page, LayoutSettings(*this), videoFormat, measure);
    for (int i = 0; i < layout.count; i++)
        DrawPageLine(*this, page, layout, layout.lines[i]);
    WidenBand(*this, layout.band.top, layout.band.bottom);
}
