// The supervision loop: follow enigma every two seconds and rebuild the subtitle output on change.
#include <unistd.h>

#include "daemon/entry.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "daemon/version.h"
#include "display/framebuffer.h"
#include "display/outlined_text.h"
#include "platform/log.h"
#include "selection/stream_choice.h"

namespace {

void ApplyAudioOverride(TezoApp* app, int serviceId)
{
    if (app->SetAudioFromFile(serviceId, Settings.Language) == 0)
        app->SetAudioFromFile(serviceId, Settings.SecondLanguage);
}

// Chooses the page for the service and starts the output; without a page, what the service's
// tables and the channel list leave open may be found on air or in DVB subtitles. DVB subtitles
// come before teletext, or after it, as the settings say.
void SelectAndStart(TezoApp* app, int serviceId, int* teletextPid, bool logOutcome)
{
    int page = -1;
    if (Settings.UseDvbSubtitles == kDvbSubtitlesFirst && app->StartDvbSubtitles(serviceId))
        return;
    app->SelectSubtitle(serviceId, &page, teletextPid);
    if (page != -1) {
        if (logOutcome)
            app->RestartSubtitles(*teletextPid, page);
        else
            app->StartRenderThread(*teletextPid, page);
        return;
    }
    const NoPageFollowUp next =
        FollowUpWithoutPage(Settings.UseDvbSubtitles, app->WantsOnAirSearch(*teletextPid), app->pageSpokenFor);
    if (next == kTryDvbSubtitles && app->StartDvbSubtitles(serviceId))
        return;
    if (logOutcome)
        LogPrintf("TezoApp: Stop filters...\n");
    if (next == kSearchPagesOnAir)
        app->StartOnAirSearch(*teletextPid, serviceId);
}

// One reported change: tear the output down and build it up again for what enigma shows now.
void FollowChange(TezoApp* app, int teletextPid, int serviceId)
{
    LogPrintf("TezoApp: New service? vtxtpid=%d(%x) ServiceId=%d(%x)\n", teletextPid, teletextPid, serviceId,
              serviceId);
    app->serviceId = serviceId;
    app->StopRenderThread();
    app->dvbSubtitle = DvbSubtitleChoice{};
    app->ResetSubtitleRing();
    app->ClearSubtitleArea();
    if (serviceId == -1)
        return;
    ApplyAudioOverride(app, serviceId);
    if (Settings.SuspendWhileRecording == 1 && app->recording == 1) {
        LogPrintf("TezoApp: Suspend filters while recording...\n");
        return;
    }
    if (Settings.SuspendWhileRecording == 2 && app->recording == 1) {
        LogPrintf("TezoApp: Suspend while recording by using KILL...\n");
        running = 0;
        return;
    }
    if (app->ScanTables() == 0)
        LogPrintf("TezoApp: WARNING! Could not filter PIDs!\n");
    SelectAndStart(app, serviceId, &teletextPid, true);
}

} // namespace

bool TezoApp::StartDvbSubtitles(int service)
{
    if (SelectDvbSubtitle(service) == kNoDvbSubtitle)
        return false;
    if (onAirSearching)
        StopRenderThread();  // the search's reading ends
    return StartDvbRenderThread();
}

void TezoApp::RestartSubtitles(int pid, int page)
{
    LogPrintf("TezoApp: Restart filters...\n");
    ResetSubtitleRing();
    StartRenderThread(pid, page);
}

void TezoApp::ShowStartBanner()
{
    DrawStartBanner(display, U"Tezo - " TEZO_VERSION);
    sleep(2);
    for (int y = 20; y <= 50; y++)
        display->ClearRow(y);
}

// The start-up waits give way to a stop signal too, so a worker that is told to end while
// enigma shows no teletext service does end.
void TezoApp::Run()
{
    renderThread = 0;
    ShowStartBanner();
    mode = -1;
    recording = 0;
    videoFormat = 4;

    int teletextPid = -2;
    serviceId = -2;
    while (running && GetStatus(&teletextPid, &serviceId, &mode) == 0) {
        LogPrintf("TezoApp: Trying to get Status again...\n");
        sleep(2);
    }
    if (running) {
        LogPrintf("TezoApp: Initial vtxtpid=%d(%x)\n", teletextPid, teletextPid);
        ApplyAudioOverride(this, serviceId);
    }
    // Without an announcement the pages on air may still hold subtitles. A wait for tables on
    // a multiplex without any is told once, not every few seconds for as long as it lasts.
    while (running && ScanTables() == 0 && !WantsOnAirSearch(teletextPid)) {
        if (!scanRetrying)
            LogPrintf("TezoApp: Not filtering??? Playback stopped...\n");
        scanRetrying = true;
        sleep(1);
    }
    scanRetrying = false;
    if (running)
        SelectAndStart(this, serviceId, &teletextPid, false);

    while (running) {
        sleep(2);
        int probedPid = -2, probedService = -2;
        if (GetStatus(&probedPid, &probedService, &mode) != 0)
            FollowChange(this, probedPid, probedService);
        else
            FollowOnAirPages();
        if (!renderRunning)
            ClearSubtitleArea();
    }
    LogPrintf("TezoApp: Received exit signal...\n");
    StopRenderThread();
    // A subtitle left behind would stay on the picture, and a worker started next with other
    // colours would take it for enigma's window and never draw.
    ClearSubtitleArea();
    LogPrintf("TezoApp: Bye bye...come back any time!\n");
}
