// Starting and ending the worker: recordings under each SuspendWhileRecording setting, the
// end signal, and the restart through the daemon that re-reads the settings file.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/streams.h"
#include "tests/e2e/subtitle_checks.h"
#include "tests/support/process.h"

namespace {

const int kBoxColour = 26;
const int kSubtitlePeriodMs = 5000;  // longer than the demo's 4 seconds between subtitles
const int kBelowBanner = 100;

// Subtitle pixels of the colour: below the start banner, which uses white too.
bool HasColour(const OsdPicture& p, int colour)
{
    // Only rows from kBelowBanner down are searched, so the white of the start banner near the top
    // is never taken for a subtitle.
    return p.Extent(uint8_t(colour), kBelowBanner).count > 0;
}

// Box with the demo stream; German subtitles drawn in white.
bool StartOnDemo(BoxHarness& box, const std::string& settings)
{
    // The test's own settings follow the language line, so each must end in a newline as the
    // recording cases' line does.
    box.WriteSettings("Language ger\n" + settings);
    // The box is only started when the demo stream was written.
    return WriteDemoStream(box.HostPath("demo.ts"), 40) && box.StartBox({box.HostPath("demo.ts")});
}

bool WaitForSubtitles(const BoxHarness& box, int colour = 31)
{
    return box.WaitForOsd([colour](const OsdPicture& p) { return HasColour(p, colour); }, kBootMs + kPageMs);
}

// Shell convention: a normal exit gives its code, a death by signal gives 128 plus the signal's
// number, e.g. SIGKILL (9) gives 137, so a killed worker never passes a check for 0.
int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One value of SuspendWhileRecording and what the worker must do, log and draw under it.
struct RecordingCase {
    const char* name;
    int suspendWhileRecording;
    const char* reaction;  // logged when the recording's change is seen
    bool drawsWhileRecording;
    bool workerEnds;
};

// The three values 0, 1 and 2; `name` becomes the test's name through the generator below.
const RecordingCase kRecordingCases[] = {
    {"Ignored", 0, "TezoApp: Restart filters...\n", true, false},
    {"Suspends", 1, "TezoApp: Suspend filters while recording...\n", false, false},
    {"EndsWorker", 2, "TezoApp: Suspend while recording by using KILL...\n", false, true},
};

class Recording : public testing::TestWithParam<RecordingCase> {};

TEST_P(Recording, StartAndStopFollowSuspendWhileRecording)
{
    const RecordingCase& c = GetParam();
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    ASSERT_TRUE(StartOnDemo(box, "SuspendWhileRecording " + std::to_string(c.suspendWhileRecording) + "\n"));
    const pid_t worker = box.StartWorker();
    ASSERT_TRUE(WaitForSubtitles(box)) << box.Log();

    ASSERT_EQ(box.Control("/box/record?action=start"), 200);
    ASSERT_TRUE(box.WaitForLog("TezoApp: Started recording...\n", kCycleMs)) << box.Log();
    ASSERT_TRUE(box.WaitForLog(c.reaction, kCycleMs)) << box.Log();
    // A worker that ends has nothing left to resume, so the case stops here, after checking its
    // clean exit and blank screen.
    if (c.workerEnds) {
        int status = -1;
        ASSERT_TRUE(WaitForExit(worker, kCycleMs, &status)) << box.Log();
        EXPECT_EQ(ExitCode(status), 0);
        EXPECT_EQ(box.CountInLog("TezoApp: Bye bye...come back any time!\n"), 1);
        EXPECT_TRUE(box.Osd().IsBlank());
        return;
    }
    // Taken after the reaction, so only lines drawn while recording count as growth.
    const size_t drawn = box.Trace().size();
    if (c.drawsWhileRecording) {
        EXPECT_TRUE(box.WaitForTraceGrowth(drawn, kPageMs));
    } else {
        EXPECT_TRUE(box.WaitForOsd([](const OsdPicture& p) { return p.IsBlank(); }, kCycleMs));
        // kSubtitlePeriodMs is longer than the demo's spacing, so running filters would have drawn
        // at least one line in that window.
        EXPECT_FALSE(box.WaitForTraceGrowth(box.Trace().size(), kSubtitlePeriodMs));
    }

    ASSERT_EQ(box.Control("/box/record?action=stop"), 200);
    ASSERT_TRUE(box.WaitForLog("TezoApp: Stopped recording...\n", kCycleMs)) << box.Log();
    // With the setting at 0 the start of the recording already logged one restart as its reaction,
    // so the stop makes the second; the suspending case logs only the one at the stop.
    const int restarts = c.drawsWhileRecording ? 2 : 1;
    ASSERT_TRUE(box.WaitForLog("TezoApp: Restart filters...\n", kCycleMs, restarts)) << box.Log();
    const size_t beforeStop = box.Trace().size();
    EXPECT_TRUE(box.WaitForTraceGrowth(beforeStop, kPageMs));
    EXPECT_TRUE(WaitForSubtitles(box));
}

INSTANTIATE_TEST_SUITE_P(SuspendWhileRecording, Recording, testing::ValuesIn(kRecordingCases),
                         [](const testing::TestParamInfo<RecordingCase>& testInfo) { return testInfo.param.name; });

TEST(WorkerSignals, UserSignalOneEndsTheWorkerWithStatusZeroAndAClearScreen)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    ASSERT_TRUE(StartOnDemo(box, ""));
    const pid_t worker = box.StartWorker();
    ASSERT_TRUE(WaitForSubtitles(box)) << box.Log();

    // SIGUSR1 goes straight to the worker, with no daemon involved.
    ASSERT_EQ(kill(worker, SIGUSR1), 0);
    int status = -1;
    ASSERT_TRUE(WaitForExit(worker, kCycleMs, &status)) << box.Log();
    EXPECT_EQ(ExitCode(status), 0);
    const std::string log = box.Log();
    const size_t received = log.find("TezoApp: Received exit signal...\n");
    EXPECT_NE(received, std::string::npos) << log;
    EXPECT_LT(received, log.find("TezoApp: Bye bye...come back any time!\n")) << log;
    // A subtitle left behind would stay on the picture, and a worker started later with other
    // colours would take it for enigma's window and never draw.
    EXPECT_TRUE(box.Osd().IsBlank());
}

TEST(WorkerSignals, UserSignalTwoToDaemonAndWorkerRestartsWithTheSettingsReadAgain)
{
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    ASSERT_TRUE(StartOnDemo(box, ""));
    const pid_t daemon = box.StartDaemon();
    ASSERT_TRUE(box.WaitForLog("DAEMON: Starting Tezo process.\n", kBootMs)) << box.Log();
    // Exactly one worker must exist, so `first` is the daemon's only child.
    ASSERT_TRUE(WaitUntil([&] { return box.Workers().size() == 1; }, kBootMs)) << box.Log();
    const pid_t first = box.Workers().front();
    ASSERT_TRUE(WaitForSubtitles(box)) << box.Log();

    // What the plug-in does on save: write the file, then signal every Tezo of the box.
    box.WriteSettings("Language ger\nTextColor 29\n");
    // The settings file is rewritten before either signal, so the worker the daemon starts next
    // reads TextColor 29.
    ASSERT_EQ(kill(first, SIGUSR2), 0);
    ASSERT_EQ(kill(daemon, SIGUSR2), 0);

    int status = -1;
    ASSERT_TRUE(box.WaitForExitStatus(first, kCycleMs, &status)) << box.Log();
    EXPECT_EQ(ExitCode(status), 0);
    EXPECT_TRUE(box.WaitForLog("DAEMON: Received 'START' command.\n", kCycleMs)) << box.Log();
    // A worker with another PID proves the daemon started a new one rather than the old one
    // surviving.
    ASSERT_TRUE(box.WaitForWorkerOtherThan(first, kBootMs)) << box.Log();
    EXPECT_TRUE(box.WaitForLog("confTextColor=29\n", kBootMs)) << box.Log();

    OsdPicture restarted;
    EXPECT_TRUE(box.WaitForOsd(
        [&](const OsdPicture& p) {
            restarted = p;
            // The lowest line must now be in colour 29 on the usual box, at the same 4:3 baseline
            // as the default white; the last picture seen is kept for the failure message.
            return CheckLowestLine(p, 530, 29, kBoxColour).empty();
        },
        kBootMs + kPageMs))
        << CheckLowestLine(restarted, 530, 29, kBoxColour) << "\n"
        << box.Log();
}

}  // namespace
