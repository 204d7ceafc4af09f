// The worker's application object. Each subsystem implements the methods of its own section.
#pragma once
#include <cstdint>
#include <pthread.h>
#include <sys/time.h>
#include <time.h>

#include "display/screen_area.h"
#include "display/text_measure.h"
#include "dvbsub/dvbsub.h"
#include "platform/fbdev.h"
#include "selection/dvb_selection.h"
#include "selection/output_choice.h"
#include "selection/table_parse.h"

class FrameBuffer;
struct SubtitlePage;

// One slot of the subtitle ring: a page copy, the characters it is shown in (display/charset.h)
// and the time it may be shown (CLOCK_MONOTONIC ms: the box sets its date from the broadcast).
struct SubtitleEntry {
    char text[920];
    int characterSet;
    int64_t dueMs;
};

// What a capture of the selected page looked at: the page, its subpage, the store's count of
// changes to it and the characters it signals. A cycle that finds them as before has nothing
// new to copy.
struct CaptureLook {
    int page;
    int subPage;
    uint32_t changes;
    int national;
    int designation;
};

inline bool operator==(const CaptureLook& a, const CaptureLook& b)
{
    return a.page == b.page && a.subPage == b.subPage && a.changes == b.changes && a.national == b.national &&
           a.designation == b.designation;
}

const int kSubtitleRingSize = 10;

class TezoApp {
public:
    TezoApp();
    ~TezoApp();
    TezoApp(const TezoApp&) = delete;
    TezoApp& operator=(const TezoApp&) = delete;

    // Box status probe.
    int GetStatus(int* teletextPid, int* serviceIdOut, int* modeOut);

    // Worker sequence and supervision loop.
    void Run();
    void ShowStartBanner();

    // Subtitle source selection.
    int ScanTables();
    int SearchChannels(int service, int* pid, int* page, const char** language, const char* wantedLanguage);
    int SelectSubtitle(int service, int* page, int* pid);
    int SetAudioFromFile(int service, const char* language);
    int FindDvbSubtitle(int service, DvbSubtitleChoice* choice) const;
    int SelectDvbSubtitle(int service);
    bool StartDvbSubtitles(int service);

    // Subtitle pages found on air.
    bool WantsOnAirSearch(int pid) const;
    void StartOnAirSearch(int pid, int service);
    int FollowOnAirPages();
    void FallBackToDvbSubtitles();
    void RestartSubtitles(int pid, int page);

    // Subtitle renderer.
    void MeasureLineMetrics();
    void ChooseColours();
    void ResetSubtitleRing();
    int CaptureSubtitlePage();
    int RenderStep();
    void DrawSubtitlePage(const SubtitlePage& page);
    const LineMetrics& MetricsAt(int size);
    bool IsForeignPixel(int y);
    bool IsDvbPixel(int x, int y, int colour) const;
    bool EnigmaHasScreen();
    void EraseBand();
    void ClearSubtitleArea();
    bool IsDisabled();

    // DVB subtitle renderer.
    int DvbRenderStep();
    void ShowDvbDisplaySet(const DvbSubDisplaySet& set, int64_t nowMs);
    bool StartDvbRenderThread();

    // Render thread.
    void StartRenderThread(int pid, int page);
    void LaunchRenderThread();
    void StopRenderThread();

    FrameBuffer* display;

    // Status values, written by the main thread only.
    int mode;
    int recording;
    int videoFormat;
    int audioPid;  // of enigma's PID list, -1 for none: the picture's clock may come from it

    // The service enigma reported last (-1 for none): the table scan reads its PMT only.
    int serviceId;
    // A scan that repeats a failed one while the worker waits for tables logs nothing new.
    bool scanRetrying;

    int programCount;
    ProgramRecord programs[kMaxPrograms];
    int subtitleStreamCount;
    SubtitleStreamRecord subtitleStreams[kMaxSubtitleStreams];
    DvbSubtitleChoice dvbSubtitle;

    const char* subtitleLanguage;
    char channelLanguage[4];
    // The last page choice found the service's subtitles announced in a wanted language, or a
    // channel list line for it: what the service has is known, page or not.
    bool pageSpokenFor;

    // The search for subtitle pages on air (output kOutputOnAirSearch): on which PID, since
    // when, and whether its failure has been told.
    int onAirPid;
    int onAirServiceId;
    int64_t onAirSinceMs;  // MonotonicMs
    bool onAirReported;

    // The output that runs: the render thread shows a teletext page or DVB subtitles, the search
    // on air runs the reading thread alone. Set before the threads start.
    SubtitleOutput output;

    int writeIndex;
    int readIndex;
    SubtitleEntry ring[kSubtitleRingSize];
    CaptureLook lastLook;  // of the newest entry's capture, or of a look that found it unchanged
    int bandTop;
    int bandBottom;
    int bandMargin;
    bool renderRunning;
    bool brokenRowTold;  // since the render thread started: a broken row was logged
    LineMetrics normalMetrics;
    LineMetrics wideMetrics;
    // The palette index each teletext colour 0-7 is drawn in, chosen once at construction.
    uint8_t teletextPalette[8];
    // The colour map enigma had loaded at construction, when it could be read.
    bool hasColourMap;
    ColourMapEntry colourMap[256];
    // The entries the DVB subtitle on screen is drawn in, and where: there, and only there,
    // those colours are this program's own, not enigma's (whose windows may share them).
    bool dvbOwnColours[256];
    int dvbAreaCount;
    ScreenArea dvbAreas[kDvbSubMaxRegions];
    // When the DVB subtitle on screen times out (CLOCK_MONOTONIC ms), -1 when it does not.
    int64_t dvbClearAtMs;
    DvbSubDisplaySet dvbSet;  // the render thread's
    // The metric text in the subtitle language, and its metrics at the sizes a page was shrunk
    // to, measured on first use (glyphHeight -1 until then).
    char32_t metricText[11];
    LineMetrics shrunkMetrics[256];
    pthread_t renderThread;
};

// The one application object, set by its constructor; the render thread reaches it only through
// this. Defined here, with the class, so that the renderer's library needs nothing of the
// worker's library, which stands above it.
inline TezoApp* appInstance = nullptr;
TezoApp* GetApp();
