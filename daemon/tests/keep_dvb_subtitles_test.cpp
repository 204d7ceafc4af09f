// The supervision loop's exception for DVB subtitles: which status reports leave them running.
#include <gtest/gtest.h>

#include "daemon/tezo_app.h"
#include "tests/support/test_root.h"

namespace {

TEST(KeepsDvbSubtitles, OnlyTheMissingTeletextRowChanged)
{
    // The report saved when DVB subtitles started. Going by the assignments below, its fields are
    // service id, mode, recording and video format.
    const ServiceReport started = {0x0FA6, 0, 0, 16};
    struct Case {
        const char* name;
        bool running;
        int teletextPid;
        ServiceReport now;
        bool keeps;
    };
    // Only the first case keeps the subtitles; every other case changes exactly one input from it.
    const Case cases[] = {
        {"the same service without teletext", true, -1, started, true},
        {"no DVB subtitles running", false, -1, started, false},
        {"the service now reports teletext", true, 0x42C, started, false},
        {"another service", true, -1, {0x0FA7, 0, 0, 16}, false},
        {"no service", true, -1, {-1, 0, 0, 16}, false},
        {"playback began", true, -1, {0x0FA6, 2, 0, 16}, false},
        {"a recording began", true, -1, {0x0FA6, 0, 1, 16}, false},
        {"the picture format changed", true, -1, {0x0FA6, 0, 0, 4}, false},
    };
    TestRoot root;
    TezoApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A nonzero first field marks DVB subtitles as running; 0 means none are running.
        app.dvbSubtitle = {c.running ? 0x500 : 0, 1, 1, nullptr};
        app.dvbReport = started;
        app.mode = c.now.mode;
        app.recording = c.now.recording;
        app.videoFormat = c.now.videoFormat;
        // The current mode, recording and format are read from the app's fields, while the
        // teletext PID and service id are passed in.
        EXPECT_EQ(app.KeepsDvbSubtitles(c.teletextPid, c.now.serviceId), c.keeps);
    }
}

}  // namespace
