// The subtitle renderer: the line metrics and colours it draws with, the ring of pending pages
// and the step that shows the oldest one when it is due.
#include <cstring>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/charset.h"
#include "display/framebuffer.h"
#include "display/page_layout.h"
#include "display/subtitle_delays.h"
#include "display/subtitle_text.h"
#include "display/teletext_colours.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/presentation_clock.h"
#include "teletext/acquisition.h"
#include "teletext/character_signal.h"
#include "teletext/page_store.h"

namespace {

// Letters with the tallest ascents and deepest descents, in the subtitle language's characters
// when the receiver has a table of its own for it.
const char kMetricText[] = "[]|{}\\yYjJ";

int NextSlot(int index)
{
    return index == kSubtitleRingSize - 1 ? 0 : index + 1;
}

LineMetrics MeasureMetrics(FrameBuffer* display, int size, const char32_t* text)
{
    int width = 0;
    LineMetrics metrics = {0, 0};
    display->MeasureText(size, text, &width, &metrics.glyphHeight, &metrics.descent);
    return metrics;
}

// With UseTeletextColors 1 the broadcast's colours, each as the nearest entry of the colour
// map enigma has loaded; otherwise, or without a colour map, TextColor for all of them.
void ChooseTextColours(const ColourMapEntry* map, uint8_t palette[kTeletextColours])
{
    memset(palette, Settings.TextColor, kTeletextColours);
    if (Settings.UseTeletextColors != 1)
        return;
    if (map == nullptr) {
        LogPrintf("TezoApp: no colour map, teletext colours off\n");
        return;
    }
    MatchTeletextColours(map, Settings.TextColor, palette);
    LogPrintf("TezoApp: teletext colours red %d green %d yellow %d blue %d magenta %d cyan %d\n", palette[1],
              palette[2], palette[3], palette[4], palette[5], palette[6]);
}

}  // namespace

// The metric text in the subtitle language's own characters: the heights the rows are laid out
// by, measured once at the two sizes the settings give.
void TezoApp::MeasureLineMetrics()
{
    static_assert(sizeof metricText / sizeof metricText[0] == sizeof kMetricText, "the metric text");
    DecodeTeletextText(OwnCharacterSet(subtitleLanguage), kMetricText, metricText);
    normalMetrics = MeasureMetrics(display, Settings.FontSize, metricText);
    wideMetrics = MeasureMetrics(display, Settings.WideFontSize, metricText);
    for (LineMetrics& metrics : shrunkMetrics)
        metrics = {-1, 0};
}

void TezoApp::ChooseColours()
{
    hasColourMap = display->ReadColourMap(colourMap) == 0;
    ChooseTextColours(hasColourMap ? colourMap : nullptr, teletextPalette);
}

const LineMetrics& TezoApp::MetricsAt(int size)
{
    if (size == Settings.FontSize)
        return normalMetrics;
    if (size == Settings.WideFontSize)
        return wideMetrics;
    static const LineMetrics none = {0, 0};
    if (size < 0 || size >= static_cast<int>(sizeof shrunkMetrics / sizeof shrunkMetrics[0]))
        return none;
    LineMetrics& metrics = shrunkMetrics[size];
    if (metrics.glyphHeight < 0)
        metrics = MeasureMetrics(display, size, metricText);
    return metrics;
}

void TezoApp::ResetSubtitleRing()
{
    readIndex = 0;
    writeIndex = 0;
    memset(ring, 0, sizeof ring);
    lastLook = CaptureLook{-1, -1, 0, -1, -1};  // no page: the next look loads
}

// The rows are loaded and compared only when the store counted a change since the last look:
// most cycles find the page as it was. A full ring drops its oldest pending page rather than
// reading as empty and losing all ten.
int TezoApp::CaptureSubtitlePage()
{
    const int page = selectedPage;
    const int subPage = displayedSubPage;
    const uint32_t changes = SelectedPageChanges();
    if (!HasPage(page, subPage))
        return -1;
    const CharacterSignal signal = PageCharacterSignal(page, subPage);
    const CaptureLook look = {page, subPage, changes, signal.national, signal.designation};
    if (look == lastLook)
        return -1;
    lastLook = look;
    PageRows rows;
    LoadPage(page, subPage, rows);
    const int characterSet = ChooseCharacterSet(subtitleLanguage, signal.national, signal.designation);
    const int previous = writeIndex == 0 ? kSubtitleRingSize - 1 : writeIndex - 1;
    if (memcmp(rows, ring[previous].text, sizeof rows) == 0 && characterSet == ring[previous].characterSet)
        return -1;

    // Read after the rows: the reading thread writes the PTS before the page.
    const int64_t pts = UnpackPagePts(selectedPagePts.load(std::memory_order_relaxed));
    SubtitleEntry& entry = ring[writeIndex];
    memcpy(entry.text, rows, sizeof rows);
    entry.characterSet = characterSet;
    entry.dueMs = SubtitleDueMs(pts, MonotonicMs(), RecDelayMs(mode), SubtitleDelayMs());
    writeIndex = NextSlot(writeIndex);
    if (writeIndex == readIndex)
        readIndex = NextSlot(readIndex);
    return 1;
}

int TezoApp::RenderStep()
{
    if (readIndex == writeIndex)
        return 0;
    const SubtitleEntry& entry = ring[readIndex];
    if (MonotonicMs() < entry.dueMs)
        return 0;
    if (display->ScreenCutShort()) {
        LogPrintf("TezoApp: the screen's file is cut short, nothing drawn\n");
        readIndex = NextSlot(readIndex);
        return 0;
    }
    // enigma's own windows have the screen: drop the page, touch nothing.
    if (EnigmaHasScreen()) {
        readIndex = NextSlot(readIndex);
        return 0;
    }
    EraseBand();
    readIndex = NextSlot(readIndex);

    const uint8_t* rows = reinterpret_cast<const uint8_t*>(entry.text);
    SubtitlePage page;
    page.count = 0;
    for (int i = 0; i < kPageRows; i++) {
        char text[kSubtitleTextBytes];
        uint8_t colours[kSubtitleTextBytes];
        const SubtitleRowKind kind = ExtractSubtitleText(rows + i * 40, text, colours);
        if (kind == kBrokenSubtitleRow) {
            // A weak signal breaks rows page after page: one dump per start shows what they
            // look like, and the log (RAM on the box) does not fill with them.
            if (!brokenRowTold) {
                LogPrintf("TezoApp: Argh...not a sub???\n");
                DumpRows(rows);
                brokenRowTold = true;
            }
            continue;
        }
        if (kind == kNoSubtitleRow)
            continue;
        DecodeTeletextText(entry.characterSet, text, page.text[page.count]);
        for (int k = 0; page.text[page.count][k] != 0; k++)
            page.colours[page.count][k] = teletextPalette[colours[k] & 7];
        page.rowIndex[page.count++] = i;
    }
    DrawSubtitlePage(page);
    return 1;
}
