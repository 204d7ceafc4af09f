// The supervision loop: follow enigma every two seconds and rebuild the subtitle output on change.
#include <unistd.h>

#include "daemon/enigma_status.h"
#include "daemon/entry.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "daemon/version.h"
#include "display/framebuffer.h"
#include "display/outlined_text.h"
#include "platform/log.h"
#include "selection/output_choice.h"

namespace {

void ApplyAudioOverride(TezoApp* app, int serviceId)
{
    if (app->SetAudioFromFile(serviceId, Settings.Language) == 0)
        app->SetAudioFromFile(serviceId, Settings.SecondLanguage);
}

// The output after the teletext choice: its page, DVB subtitles, the search on air or none.
void StartAfterTeletextChoice(TezoApp* app, OutputQuery query, int serviceId, int pid, int page, bool logOutcome)
{
    query.stage = kAfterTeletextChoice;
    query.teletextPage = page != -1;
    query.spokenFor = app->pageSpokenFor;
    query.onAirSearchWanted = app->WantsOnAirSearch(pid);
    const SubtitleOutput output = ChooseOutput(query);
    if (output == kOutputTeletextPage) {
        if (logOutcome)
            app->RestartSubtitles(pid, page);
        else
            app->StartRenderThread(pid, page);
        return;
    }
    if (output == kOutputDvbSubtitles && app->StartDvbSubtitles(serviceId))
        return;
    if (logOutcome)
        LogPrintf("TezoApp: Stop filters...\n");
    if (output == kOutputOnAirSearch)
        app->StartOnAirSearch(pid, serviceId);
}

// Chooses the output for the service and starts it: DVB subtitles when they come first, else the
// teletext choice and what follows it. DVB subtitles that cannot be received are passed over.
void SelectAndStart(TezoApp* app, int serviceId, int* teletextPid, bool logOutcome)
{
    DvbSubtitleChoice dvb;
    OutputQuery query = {};
    query.stage = kBeforeTeletextChoice;
    query.useDvbSubtitles = Settings.UseDvbSubtitles;
    query.dvbSubtitleFound = app->FindDvbSubtitle(serviceId, &dvb) != kNoDvbSubtitle;
    if (ChooseOutput(query) == kOutputDvbSubtitles && app->StartDvbSubtitles(serviceId))
        return;
    int page = -1;
    app->SelectSubtitle(serviceId, &page, teletextPid);
    StartAfterTeletextChoice(app, query, serviceId, *teletextPid, page, logOutcome);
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

}  // namespace

bool TezoApp::StartDvbSubtitles(int service)
{
    if (SelectDvbSubtitle(service) == kNoDvbSubtitle)
        return false;
    if (output == kOutputOnAirSearch)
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
    videoFormat = kPictureFormat4x3;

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
