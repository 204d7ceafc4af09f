// Start-up of both roles and the supervisor daemon that launches workers on request.
#include "daemon/entry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "daemon/settings.h"
#include "daemon/version.h"
#include "daemon/worker.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/web_request.h"

volatile bool daemonMode = true;
volatile sig_atomic_t running = 1;
volatile sig_atomic_t startRequested = 0;

namespace {

void PrintHelp()
{
    LogPrintf("Tezo parameters:\n");
    LogPrintf("-nodamon\tRun Tezo as stand alone subtitle tool.\n");
    LogPrintf("        \tElse, this will fork off as a Tezo daemon.\n");
    LogPrintf("        \tThis daemon is called by the GUI to start/stop/restart Tezo\n");
    LogPrintf("--help  \tShow this text.\n\n");
}

// Returns 1 when the help was asked for. Arguments are compared by prefix.
int ParseCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (strncmp(arg, "-debug", 6) == 0)
            continue;
        if (strncmp(arg, "-nodaemon", 9) == 0) {
            daemonMode = false;
            continue;
        }
        if (strncmp(arg, "--help", 6) == 0 || strncmp(arg, "-h", 2) == 0)
            return 1;
    }
    return 0;
}

void InstallSignalHandler()
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);
}

// The installed path may sit under a test root; quote it for the shell.
std::string WorkerCommand()
{
    std::string quoted = "'";
    for (char c : RootedPath(TEZO_BINARY_PATH)) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "' -nodaemon &";
}

void RunDaemon()
{
    startRequested = Settings.AutostartMode == 0 ? 1 : 0;
    LogPrintf("TezoApp: Started as daemon...\n");
    const std::string command = WorkerCommand();
    while (running) {
        sleep(1);
        if (startRequested == 1) {
            // Cleared before the launch, so a request that arrives during it is kept.
            startRequested = 0;
            LogPrintf("DAEMON: Starting Tezo process.\n");
            // A launch that fails is not noticed; the next request tries again.
            int ignored = system(command.c_str());
            (void)ignored;
        }
    }
}

}  // namespace

// Only async-signal-safe work here: word-sized stores and write(2).
void SignalHandler(int signalNumber)
{
    if (!daemonMode) {
        running = 0;
        return;
    }
    if (signalNumber == SIGUSR2) {
        static const char kStart[] = "DAEMON: Received 'START' command.\n";
        ssize_t ignored = write(STDERR_FILENO, kStart, sizeof kStart - 1);
        (void)ignored;
        startRequested = 1;
    }
}

int TezoMain(int argc, char** argv)
{
    daemonMode = true;
    LogPrintf("TezoApp: Booting...\n");
    if (ParseCommandLine(argc, argv)) {
        PrintHelp();
        return 0;
    }
    LogPrintf("TezoApp: Version = %s\n", TEZO_VERSION);
    InstallSignalHandler();
    SetDefaultSettings(&Settings);
    LoadConfigs();
    if (daemonMode) {
        RunDaemon();
    } else {
        webRequestsGoOn = &running;
        RunWorker();
    }
    return 0;
}
