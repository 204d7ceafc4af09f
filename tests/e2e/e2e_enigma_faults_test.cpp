// An enigma that hangs or babbles must not hold the worker: every web request ends at its
// deadline or at the end signal, a restart leaves exactly one worker, and a status page
// without a service between two good ones stops the subtitles for one cycle only.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/wait.h>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/stand_in_enigma.h"
#include "tests/e2e/streams.h"
#include "tests/support/process.h"

namespace {

// What the worker promises for an end signal while a request is in flight.
const int kEndWithinMs = 5000;

bool EndsWithStatusZero(pid_t worker)
{
    int status = -1;
    return WaitForExit(worker, kEndWithinMs, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A root whose enigma is the stand-in alone, on the port the settings name.
class EnigmaFaults : public testing::Test {
protected:
    void SetUp() override { TEZO_REQUIRE_HARNESS(box); }
    void Start(StandInEnigma::Behaviour behaviour)
    {
        box.WriteSettings("");
        enigma = std::make_unique<StandInEnigma>(behaviour, box.port());
        ASSERT_TRUE(enigma->listening());
    }

    BoxHarness box;
    std::unique_ptr<StandInEnigma> enigma;
};

TEST_F(EnigmaFaults, SilentEnigmaRequestsEndAtTheirDeadlineAndAtTheEndSignal)
{
    ASSERT_NO_FATAL_FAILURE(Start(StandInEnigma::kSilent));
    const pid_t worker = box.StartWorker();
    // The first request gets no answer: it ends at its deadline and counts as none.
    ASSERT_TRUE(box.WaitForLog("TezoApp: Trying to get PIDs again...\n", kBootMs)) << box.Log();
    ASSERT_TRUE(WaitUntil([&] { return enigma->connections() >= 2; }, kBootMs)) << box.Log();
    ASSERT_EQ(kill(worker, SIGUSR1), 0);
    EXPECT_TRUE(EndsWithStatusZero(worker)) << box.Log();
}

TEST_F(EnigmaFaults, EndSignalEndsTheWorkerWhileTheStatusPageTricklesOn)
{
    ASSERT_NO_FATAL_FAILURE(Start(StandInEnigma::kTricklingStatus));
    const pid_t worker = box.StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return enigma->statusRequests() >= 1; }, kBootMs)) << box.Log();
    ASSERT_EQ(kill(worker, SIGUSR1), 0);
    EXPECT_TRUE(EndsWithStatusZero(worker)) << box.Log();
    EXPECT_NE(box.Log().find("TezoApp: Bye bye...come back any time!\n"), std::string::npos) << box.Log();
}

// Only the page's first 64 KB are read: the worker goes on (the page shows no service) and
// still ends on the signal.
TEST_F(EnigmaFaults, FloodingStatusPageIsCutAtTheSizeLimit)
{
    ASSERT_NO_FATAL_FAILURE(Start(StandInEnigma::kFloodingStatus));
    const pid_t worker = box.StartWorker();
    ASSERT_TRUE(box.WaitForLog("TezoApp: Initial vtxtpid=-1(ffffffff)\n", kBootMs)) << box.Log();
    ASSERT_EQ(kill(worker, SIGUSR1), 0);
    EXPECT_TRUE(EndsWithStatusZero(worker)) << box.Log();
}

// What the plug-in's restart does: SIGUSR2 to every Tezo, while the worker waits on enigma.
TEST_F(EnigmaFaults, RestartThroughTheDaemonLeavesExactlyOneWorker)
{
    ASSERT_NO_FATAL_FAILURE(Start(StandInEnigma::kSilent));
    const pid_t daemon = box.StartDaemon();
    ASSERT_TRUE(WaitUntil([&] { return box.Workers().size() == 1 && enigma->connections() >= 1; }, kBootMs))
        << box.Log();
    const pid_t first = box.Workers().front();
    ASSERT_EQ(kill(first, SIGUSR2), 0);
    ASSERT_EQ(kill(daemon, SIGUSR2), 0);
    int status = -1;
    EXPECT_TRUE(box.WaitForExitStatus(first, kEndWithinMs, &status)) << box.Log();
    ASSERT_TRUE(box.WaitForWorkerOtherThan(first, kBootMs)) << box.Log();
    EXPECT_EQ(box.Workers().size(), 1u);
}

TEST_F(EnigmaFaults, SubtitlesReturnWithinTwoCyclesAfterAGarbageStatusPage)
{
    const int enigmaPort = FreeTcpPort();
    box.WriteSettings("Language ger\nWebPort " + std::to_string(enigmaPort) + "\n");
    ASSERT_TRUE(WriteDemoStream(box.HostPath("demo.ts"), 40) && box.StartBox({box.HostPath("demo.ts")}));
    enigma = std::make_unique<StandInEnigma>(StandInEnigma::kForward, enigmaPort, box.port());
    ASSERT_TRUE(enigma->listening());
    const auto subtitlesShown = [](const OsdPicture& p) { return p.Extent(31, 100).count > 0; };
    box.StartWorker();
    ASSERT_TRUE(box.WaitForOsd(subtitlesShown, kBootMs + kPageMs)) << box.Log();

    const int restarts = box.CountInLog("TezoApp: Restart filters...\n");
    enigma->GarbageOnce();
    ASSERT_TRUE(box.WaitForLog("TezoApp: New service? vtxtpid=-1(ffffffff) ServiceId=-1(ffffffff)\n", kCycleMs))
        << box.Log();
    const int garbageAt = enigma->statusRequests();
    ASSERT_TRUE(box.WaitForLog("TezoApp: Restart filters...\n", kCycleMs, restarts + 1)) << box.Log();
    EXPECT_LE(enigma->statusRequests(), garbageAt + 2) << "the restart came later than two cycles";
    EXPECT_TRUE(box.WaitForOsd(subtitlesShown, kPageMs)) << box.Log();
}

}  // namespace
