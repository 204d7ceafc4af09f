// The render thread's step for DVB subtitles: each display set shown when it is due, in place of
// the previous one, until its time-out.
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "display/dvb_region_drawing.h"
#include "display/framebuffer.h"
#include "display/subtitle_page.h"
#include "dvbsub/reception.h"
#include "platform/log.h"

int TezoApp::DvbRenderStep()
{
    // Nothing waits and nothing on screen times out: not even the clock is read.
    if (dvbClearAtMs < 0 && !DisplaySetQueued())
        return 0;
    const int64_t nowMs = MonotonicMs();
    if (TakeDueDisplaySet(nowMs, &dvbSet) == DvbSubTake::kTaken) {
        ShowDvbDisplaySet(dvbSet, nowMs);
        return 1;
    }
    if (dvbClearAtMs >= 0 && nowMs >= dvbClearAtMs) {
        ClearSubtitleArea();
        // While enigma's window covers the subtitle it stays; erased as soon as it can be.
        if (bandTop > bandBottom)
            dvbClearAtMs = -1;
        return 1;
    }
    return 0;
}

void TezoApp::ShowDvbDisplaySet(const DvbSubDisplaySet& set, int64_t nowMs)
{
    if (display->ScreenCutShort()) {
        LogPrintf("TezoApp: the screen's file is cut short, nothing drawn\n");
        return;
    }
    // The set is lost under enigma's window; the one before it is out of date.
    if (EnigmaHasScreen()) {
        dvbClearAtMs = nowMs;
        return;
    }
    EraseBand();
    dvbClearAtMs = -1;
    if (set.regionCount == 0 || IsDisabled())
        return;
    const DvbColourTarget target = {hasColourMap ? colourMap : nullptr, Settings.TextColor, Settings.OutlineColor};
    for (int i = 0; i < set.regionCount; i++) {
        const DvbSubShownRegion& region = set.regions[i];
        int16_t entries[256];
        MatchRegionColours(region, target, entries);
        const ScreenArea area = RegionOnScreen(region, set.displayWidth, set.displayHeight);
        DrawDvbRegion(display, region, entries, area);
        WidenBand(*this, area.y, static_cast<long long>(area.y) + area.height - 1);
        dvbAreas[dvbAreaCount++] = area;
        for (const int16_t entry : entries)
            if (entry != kLeavePixel)
                dvbOwnColours[entry] = true;
    }
    if (set.timeOut > 0)
        dvbClearAtMs = nowMs + set.timeOut * 1000LL;
}
