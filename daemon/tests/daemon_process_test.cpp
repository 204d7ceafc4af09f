// Tezo as a real process: help, roles, and the daemon launching workers on request.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/programs.h"
#include "tests/support/test_root.h"

namespace {

// Room for a loaded machine to start a process and let it write its lines.
const int kStartWithinMs = 15000;

// The exact text the log must hold after any help argument. It is compared byte for byte, so any
// change to the program's help output has to be copied here.
const char kHelp[] =
    "TezoApp: Booting...\n"
    "Tezo parameters:\n"
    "-nodamon\tRun Tezo as stand alone subtitle tool.\n"
    "        \tElse, this will fork off as a Tezo daemon.\n"
    "        \tThis daemon is called by the GUI to start/stop/restart Tezo\n"
    "--help  \tShow this text.\n\n";

// A stand-in worker at the root's var/bin/Tezo: records each launch, then waits.
const char kStubWorker[] =
    "#!/bin/sh\n"
    "echo \"$$ $*\" >> \"$TEZO_ROOT/launches\"\n"
    "exec sleep 60\n";

// Runs the built program as a child whose output goes to a log file under the test root. Each PID
// started here is kept so that TearDown can stop it, even when an ASSERT ends the test early.
class TezoProcess : public testing::Test {
protected:
    // Processes started directly are stopped first, then every worker script the daemon launched.
    // Each launches line reads "PID args"; std::stoi takes only the leading number, so "4321
    // -nodaemon" gives 4321.
    void TearDown() override
    {
        for (pid_t pid : started_)
            StopProcess(pid);
        // Stub workers were launched by the daemon's shell; end them by the PIDs they recorded.
        for (const std::string& line : SplitLines(ReadWholeFile(root_.Path("/launches"))))
            kill(std::stoi(line), SIGKILL);
    }

    // argv[0] is the program's path and the test's arguments follow it. Every process in a test
    // writes to the same Log() file.
    pid_t Start(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {TezoProgram(TEZO_PROGRAM)};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = SpawnProcess(argv, {}, Log());
        started_.push_back(pid);
        return pid;
    }

    // Tests that compare the whole log unlink it before each start, since one file collects the
    // output of every run.
    std::string Log() const { return root_.Path("/tezo.log"); }
    // The script appends one line per run, so the line count is the number of worker launches.
    int Launches() const { return int(SplitLines(ReadWholeFile(root_.Path("/launches"))).size()); }

    // Puts the script where the daemon runs its worker. Mode 0 makes it start one worker at once;
    // mode 1 makes it wait for SIGUSR2.
    void InstallStubWorker(int autostartMode)
    {
        root_.WriteFile("/var/bin/Tezo", kStubWorker);
        // Without the execute bit the daemon could not run the script, and Launches() would stay
        // 0.
        chmod(root_.Path("/var/bin/Tezo").c_str(), 0755);
        root_.WriteFile("/var/tuxbox/config/Tezo/Tezo.conf", "AutostartMode " + std::to_string(autostartMode) + "\n");
    }

    TestRoot root_;
    std::vector<pid_t> started_;
};

// Waits up to 10 s and returns -1 if the process is still running. A death by signal maps to 128 +
// signal, so SIGKILL (9) gives 137 and never reads as 0.
int ExitCodeOf(pid_t pid)
{
    int status = -1;
    if (!WaitForExit(pid, 10000, &status))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(TezoProcess, HelpPrintsFiveLinesAndNothingElse)
{
    // Each spelling must print only the help text and exit 0. The log is removed before each run
    // so the comparison sees that run alone.
    for (const char* arg : {"--help", "-h", "-helpme", "--help-me"}) {
        SCOPED_TRACE(arg);
        unlink(Log().c_str());
        EXPECT_EQ(ExitCodeOf(Start({arg})), 0);
        EXPECT_EQ(ReadWholeFile(Log()), kHelp) << "no version line, no settings read";
    }
}

// Per the table, runs without a -nodaemon prefix become the daemon; "-nodaemonic" still runs the
// worker.
TEST_F(TezoProcess, CommandLineChoosesTheRole)
{
    const struct {
        std::vector<std::string> args;
        bool daemon;
    } cases[] = {
        {{}, true},
        {{"-debug"}, true},
        {{"-debugging", "unknown"}, true},
        {{"-nodaemon"}, false},
        {{"-nodaemon", "-debug"}, false},
        {{"-nodaemonic"}, false},
    };
    // Both roles log confAutostartMode=1 once they have read this file. With mode 1 the daemon
    // launches nothing until it is asked.
    root_.WriteFile("/var/tuxbox/config/Tezo/Tezo.conf", "AutostartMode 1\n");
    for (const auto& c : cases) {
        unlink(Log().c_str());
        const pid_t pid = Start(c.args);
        // No signal is sent until the settings line shows the process has finished starting, so
        // each role is tested in its running state.
        ASSERT_TRUE(WaitForText(Log(), "confAutostartMode=1\n", kStartWithinMs)) << ReadWholeFile(Log());
        if (c.daemon) {
            EXPECT_TRUE(WaitForText(Log(), "TezoApp: Started as daemon...\n", kStartWithinMs));
        }
        // SIGUSR1 tells the roles apart: a worker exits with status 0, while a daemon keeps
        // running.
        kill(pid, SIGUSR1);
        int status;
        if (c.daemon) {
            // A daemon ignores SIGUSR1; it ends only when killed.
            EXPECT_FALSE(WaitForExit(pid, 300, &status));
            StopProcess(pid);
        } else {
            EXPECT_EQ(ExitCodeOf(pid), 0);
            EXPECT_EQ(ReadWholeFile(Log()).find("Started as daemon"), std::string::npos);
        }
        const std::string log = ReadWholeFile(Log());
        // find() returning 0 means these three lines open the log, ahead of any role-specific
        // output.
        EXPECT_EQ(log.find("TezoApp: Booting...\nTezoApp: Version = 0.80\nLoadConfigs()\n"), 0u) << log;
    }
}

TEST_F(TezoProcess, WorkerEndsWithStatusZeroOnEitherSignal)
{
    for (int signalNumber : {SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(signalNumber);
        const pid_t worker = Start({"-nodaemon"});
        // The log is kept between rounds, so the second round waits for the second "LoadConfigs()"
        // line. The ternary yields 1 for the first round and 2 for the second.
        ASSERT_TRUE(WaitForText(Log(), "LoadConfigs()\n", kStartWithinMs, signalNumber == SIGUSR1 ? 1 : 2));
        kill(worker, signalNumber);
        EXPECT_EQ(ExitCodeOf(worker), 0);
    }
}

TEST_F(TezoProcess, DaemonLaunchesOneWorkerAtStart)
{
    InstallStubWorker(0);
    Start({});
    ASSERT_TRUE(WaitForText(Log(), "TezoApp: Started as daemon...\n", kStartWithinMs));
    // Polls the launches file until the daemon has started exactly one worker.
    ASSERT_TRUE(WaitUntil([&] { return Launches() == 1; }, kStartWithinMs)) << ReadWholeFile(Log());
    EXPECT_NE(ReadWholeFile(Log()).find("DAEMON: Starting Tezo process.\n"), std::string::npos);
    // The leading space matches the argument after the recorded PID, as in "4321 -nodaemon".
    EXPECT_NE(ReadWholeFile(root_.Path("/launches")).find(" -nodaemon"), std::string::npos);
    EXPECT_FALSE(WaitUntil([&] { return Launches() > 1; }, 1500)) << "only one launch without a request";
}

// With mode 1 no worker starts on its own, and SIGUSR1 starts none either. Each SIGUSR2 starts one
// worker and logs one START line.
TEST_F(TezoProcess, DaemonWaitsForStartRequestsWithAutostartOne)
{
    InstallStubWorker(1);
    const pid_t daemon = Start({});
    ASSERT_TRUE(WaitForText(Log(), "TezoApp: Started as daemon...\n", kStartWithinMs));
    EXPECT_FALSE(WaitUntil([&] { return Launches() > 0; }, 2500)) << "no worker before a request";

    kill(daemon, SIGUSR1);
    EXPECT_FALSE(WaitUntil([&] { return Launches() > 0; }, 1500)) << "SIGUSR1 asks the daemon for nothing";

    // The first script is still sleeping when the second SIGUSR2 arrives, yet that request
    // launches a second worker as well.
    for (int request = 1; request <= 2; request++) {
        kill(daemon, SIGUSR2);
        ASSERT_TRUE(WaitUntil([&] { return Launches() == request; }, kStartWithinMs)) << ReadWholeFile(Log());
        // request is also the occurrence count: round 2 waits for the second START line in the
        // log.
        EXPECT_TRUE(WaitForText(Log(), "DAEMON: Received 'START' command.\n", 2000, request));
    }
    int status;
    EXPECT_FALSE(WaitForExit(daemon, 200, &status)) << "the daemon stays in its loop";
}

}  // namespace
