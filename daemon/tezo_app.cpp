// The worker's application object: made once per worker by RunWorker, it opens the display and
// sets up the reception and the renderer; destroyed, it stops the output and closes the display.
#include "daemon/tezo_app.h"

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "display/framebuffer.h"
#include "teletext/acquisition.h"
#include "teletext/page_store.h"

TezoApp::TezoApp()
    : display(nullptr),
      mode(-1),
      recording(0),
      videoFormat(kPictureFormat4x3),
      audioPid(-1),
      serviceId(-1),
      scanRetrying(false),
      programCount(0),
      subtitleStreamCount(0),
      dvbSubtitle(),
      subtitleLanguage(nullptr),
      channelLanguage(),
      pageSpokenFor(false),
      onAirPid(-1),
      onAirServiceId(-1),
      onAirSinceMs(0),
      onAirReported(false),
      output(kOutputNothing),
      writeIndex(0),
      readIndex(0),
      lastLook(),
      bandTop(576),
      bandBottom(0),
      bandMargin(0),
      renderRunning(false),
      brokenRowTold(false),
      normalMetrics(),
      wideMetrics(),
      teletextPalette(),
      hasColourMap(false),
      colourMap(),
      dvbOwnColours(),
      dvbAreaCount(0),
      dvbAreas(),
      dvbClearAtMs(-1),
      dvbSet(),
      metricText(),
      shrunkMetrics(),
      renderThread(0)
{
    appInstance = this;
    display = new FrameBuffer;
    display->Open(Settings.Font);
    if (InitTeletext() == 1)
        selectedPage = 0x199;
    teletextPid = 0;
    programCount = 0;
    const int latest = LatestSubPage(selectedPage);
    displayedSubPage = latest == kNoSubPage ? 0 : latest;

    bandMargin = Settings.FontSize / 3;
    subtitleLanguage = Settings.Language;
    bandTop = 576;
    bandBottom = 0;
    renderRunning = false;
    ResetSubtitleRing();
    MeasureLineMetrics();
    ChooseColours();
}

TezoApp::~TezoApp()
{
    StopRenderThread();
    if (display != nullptr) {
        display->Close();
        delete display;
        display = nullptr;
    }
}
