// The render thread, started with the teletext reception or the DVB subtitles' reader: every
// 50 ms, copy the subtitle page when it changed and show it when due, or show the DVB subtitle
// display set that is due.
#include <pthread.h>
#include <unistd.h>

#include "daemon/tezo_app.h"
#include "display/subtitle_delays.h"
#include "dvbsub/reception.h"
#include "platform/log.h"
#include "platform/presentation_clock.h"
#include "teletext/acquisition.h"
#include "teletext/page_store.h"

TezoApp* GetApp()
{
    return appInstance;
}

namespace {

// Cancellation may only take effect in the pause: a thread stopped inside the font engine or
// the page store would leave the shared glyph cache or the store's lock behind.
void* RenderThread(void*)
{
    TezoApp* app = GetApp();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    for (;;) {
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
        usleep(50000);
        pthread_testcancel();
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        if (app->output == kOutputDvbSubtitles) {
            app->DvbRenderStep();
        } else {
            app->CaptureSubtitlePage();
            app->RenderStep();
        }
    }
    return nullptr;
}

}  // namespace

void TezoApp::StartRenderThread(int pid, int page)
{
    output = kOutputTeletextPage;
    selectedPage = page;
    teletextPid = pid;
    displayedSubPage = 0;
    StartTeletext(pid);
    LaunchRenderThread();
}

bool TezoApp::StartDvbRenderThread()
{
    const DvbSubStream stream = {dvbSubtitle.pid, dvbSubtitle.compositionPage, dvbSubtitle.ancillaryPage,
                                 RecDelayMs(mode), SubtitleDelayMs()};
    if (!StartDvbSubtitleReader(stream)) {
        // Not running: the next status report is a change again, and tries again.
        dvbSubtitle = DvbSubtitleChoice{};
        return false;
    }
    dvbClearAtMs = -1;
    output = kOutputDvbSubtitles;
    LaunchRenderThread();
    return true;
}

void TezoApp::LaunchRenderThread()
{
    brokenRowTold = false;
    StartPresentationClock(audioPid);
    if (pthread_create(&renderThread, nullptr, RenderThread, nullptr) != 0) {
        renderThread = 0;
        LogPrintf("TezoApp: Could not start RenderThread.\n");
        return;
    }
    renderRunning = true;
    LogPrintf("TezoApp: RenderThread started!\n");
}

void TezoApp::StopRenderThread()
{
    if (renderThread != 0) {
        if (pthread_cancel(renderThread) != 0)
            LogPrintf("TezoApp: Could not cancel RenderThread.\n");
        if (pthread_join(renderThread, nullptr) != 0)
            LogPrintf("TezoApp: Could not join RenderThread.\n");
        renderThread = 0;
    }
    StopTeletext();
    ResetReception();
    StopDvbSubtitleReader();
    StopPresentationClock();
    dvbClearAtMs = -1;
    renderRunning = false;
    output = kOutputNothing;
}
