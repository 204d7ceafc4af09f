// One virtual receiver with Tezo on it, for an end-to-end test: a private root and port, the
// box, the worker or the daemon as real processes, enigma's controls, the log, the lines
// drawn and the OSD pixels. Everything it started is ended by PID when it goes.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/e2e/osd_picture.h"
#include "tests/support/test_root.h"

// Deadlines: generous, since CI is a noisy two-core machine and a receiver build runs the
// worker under emulation. A passing test never waits them out.
const int kBootMs = 30000;   // box up, worker booted, banner shown, first page chosen
const int kCycleMs = 15000;  // a supervision cycle notices a change and rebuilds the output
const int kPageMs = 15000;   // a subtitle page arrives and is drawn

class BoxHarness {
public:
    explicit BoxHarness(int lineLength = 720);
    ~BoxHarness();
    BoxHarness(const BoxHarness&) = delete;
    BoxHarness& operator=(const BoxHarness&) = delete;

    // False (with the reason in problem()) when the root could not be laid out.
    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    const TestRoot& root() const { return root_; }
    int port() const { return port_; }
    std::string HostPath(const char* name) const { return root_.path() + "/" + name; }

    // Tezo.conf: the box's web port, then the given lines.
    void WriteSettings(const std::string& lines) const;
    // Starts the box on the streams (host paths), with more of its options, and waits until it
    // serves.
    bool StartBox(const std::vector<std::string>& streams, const std::vector<std::string>& options = {});
    // The installed var/bin/Tezo, as worker or as daemon; both log to Log().
    pid_t StartWorker();
    pid_t StartDaemon();

    // A control route of the box, sent as POST: the HTTP status, -1 when nothing answered.
    int Control(const std::string& target) const;
    // /box/state as the box answers it ("" when it does not).
    std::string State() const;
    // Status pages the box served: each of the worker's supervision cycles asks for one.
    int StatusPagesServed() const;
    bool WaitForStatusPages(int count, int timeoutMs) const;

    std::string Log() const;
    std::string BoxLog() const;
    int CountInLog(const std::string& text) const;
    bool WaitForLog(const std::string& text, int timeoutMs, int count = 1) const;
    // Lines the worker drew, in order (UTF-8).
    std::vector<std::string> Trace() const;
    bool WaitForTraceGrowth(size_t beyond, int timeoutMs) const;

    OsdPicture Osd() const;
    bool WaitForOsd(const std::function<bool(const OsdPicture&)>& condition, int timeoutMs) const;
    // Waits until a drawing in progress has ended: two reads in a row find the same pixels.
    bool WaitForQuietOsd(int timeoutMs) const;

    // Workers of this root, also those a daemon launched (found by name and TEZO_ROOT).
    std::vector<pid_t> Workers() const;
    // Waits until one worker runs and it is not `replaced`: a restart has taken its place.
    bool WaitForWorkerOtherThan(pid_t replaced, int timeoutMs) const;
    // Waits for a process of this root to end; workers a daemon launched become this
    // process's children when their shell ends, so their status can be read too.
    bool WaitForExitStatus(pid_t pid, int timeoutMs, int* status) const;

private:
    TestRoot root_;
    int port_ = 0;
    std::string problem_;
    std::vector<pid_t> started_;
};

// The control route that zaps to a service of a multiplex.
std::string ZapTo(int serviceId, int mux);
// The worker's log line for a service change it follows.
std::string NewServiceLine(int pid, int serviceId);

// Skips (fails under CI) when the harness has no virtual receiver to run.
#define TEZO_REQUIRE_HARNESS(harness)                       \
    if (!(harness).ready()) {                               \
        if (IsContinuousIntegration())                      \
            FAIL() << (harness).problem();                  \
        GTEST_SKIP() << "skipped: " << (harness).problem(); \
    }
