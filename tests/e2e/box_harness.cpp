// The end-to-end fixture: a receiver root, tezo-box and Tezo as real processes.
#include "tests/e2e/box_harness.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/programs.h"

#ifndef TEZO_BOX_PROGRAM
// Without a path given at build time this empty default goes to BoxProgram, and the constructor
// reports a problem when that yields no executable program.
#define TEZO_BOX_PROGRAM ""
#endif

namespace {

// A plain HTTP/1.0 request (the box takes changes as POST only), so the fixture needs no HTTP
// library on a receiver build: the status, -1 when nothing answered, and the body.
int HttpRequest(int port, const char* method, const std::string& target, std::string* body = nullptr)
{
    // SOCK_CLOEXEC keeps the socket out of the processes the fixture spawns later.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    // Ten-second limits on both directions, so a box that accepts but never answers ends the read
    // loop with an error instead of hanging the test.
    timeval timeout = {10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    // HTTP/1.0 with Connection: close makes the server close after its reply, which is what ends
    // the recv loop below; the request never carries a body, hence Content-Length: 0.
    const std::string request = std::string(method) + " " + target +
                                " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    std::string answer;
    // When connect or send fails, the answer stays empty and the status parse below turns that
    // into -1.
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[4096];
        // Reads until the peer closes (0) or an error or timeout (-1); a partial answer is still
        // parsed.
        for (ssize_t got; (got = recv(s, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, size_t(got));
    }
    close(s);
    int status = -1;
    // A status line such as "HTTP/1.0 200 OK" yields 200; anything else, including an empty
    // answer, returns -1 and leaves *body untouched.
    if (sscanf(answer.c_str(), "HTTP/%*d.%*d %d", &status) != 1)
        return -1;
    // The body is everything after the first blank line; with no blank line it is empty.
    const size_t headersEnd = answer.find("\r\n\r\n");
    if (body != nullptr)
        *body = headersEnd == std::string::npos ? "" : answer.substr(headersEnd + 4);
    return status;
}

bool IsWorkerOf(const std::string& procDir, const std::string& root)
{
    // comm holds the process name followed by a newline.
    if (ReadWholeFile(procDir + "/comm") != "Tezo\n")
        return false;
    // Entries of environ end in a zero byte each; put one before the first as well.
    const std::string environment = std::string(1, '\0') + ReadWholeFile(procDir + "/environ");
    // With a zero byte on both sides only a whole entry matches, so a root that merely begins with
    // this one, or another variable ending in TEZO_ROOT=, does not count.
    const bool ofRoot =
        environment.find(std::string(1, '\0') + "TEZO_ROOT=" + root + std::string(1, '\0')) != std::string::npos;
    const std::string cmdline = ReadWholeFile(procDir + "/cmdline");
    // The explicit length keeps the zero byte in the pattern, so the argument must end with
    // -nodaemon; an argument that only starts with it does not match.
    return ofRoot && cmdline.find(std::string("-nodaemon\0", 10)) != std::string::npos;
}

}  // namespace

BoxHarness::BoxHarness(int lineLength)
{
    // Workers launched through the daemon's shell are reparented here, so their end can be
    // waited for like any child's.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Without an executable box, problem_ is set and port_ stays 0, so ready() is false.
    const std::string box = BoxProgram(TEZO_BOX_PROGRAM);
    if (box.empty() || access(box.c_str(), X_OK) != 0) {
        problem_ = "no virtual receiver program (tezo-box; set TEZO_BOX_BINARY on a receiver build)";
        return;
    }
    // The box's output goes to box.log, which BoxLog reads for the failure message below.
    const pid_t init = SpawnProcess({box, "init", root_.path(), "--program", TezoProgram(TEZO_PROGRAM), "--line-length",
                                     std::to_string(lineLength)},
                                    {}, HostPath("box.log"));
    int status = -1;
    // Init must exit normally with code 0 within 30 s and must have installed var/bin/Tezo; any
    // other outcome leaves the harness not ready.
    if (!WaitForExit(init, 30000, &status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        access(root_.Path("/var/bin/Tezo").c_str(), X_OK) != 0) {
        problem_ = "tezo-box init failed: " + BoxLog();
        return;
    }
    // The port is chosen only after a successful init; WriteSettings and StartBox both use it.
    port_ = FreeTcpPort();
}

BoxHarness::~BoxHarness()
{
    // Workers are killed first, including those a daemon launched, which are not in started_.
    for (pid_t worker : Workers())
        kill(worker, SIGKILL);
    // Started processes stop in reverse order, so a worker or daemon ends before the box it talks
    // to.
    for (auto pid = started_.rbegin(); pid != started_.rend(); ++pid)
        StopProcess(*pid);
    // Reap what the daemon's shells left to this process.
    int status;
    // Waits up to 5 s for the workers to disappear (Workers ignores zombies), then reaps every
    // ended child without blocking.
    WaitUntil([&] { return Workers().empty(); }, 5000);
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
}

void BoxHarness::WriteSettings(const std::string& lines) const
{
    // The WebPort line always comes first, ahead of the given lines.
    root_.WriteFile("/var/tuxbox/config/Tezo/Tezo.conf", "WebPort " + std::to_string(port_) + "\n" + lines);
}

bool BoxHarness::StartBox(const std::vector<std::string>& streams, const std::vector<std::string>& options)
{
    // The extra options follow root and port, and each stream then adds its own --ts pair.
    std::vector<std::string> argv = {BoxProgram(TEZO_BOX_PROGRAM), "run", "--root", root_.path(), "--port",
                                     std::to_string(port_)};
    argv.insert(argv.end(), options.begin(), options.end());
    for (const std::string& stream : streams) {
        argv.push_back("--ts");
        argv.push_back(stream);
    }
    started_.push_back(SpawnProcess(argv, {}, HostPath("box.log")));
    // False when the line does not appear within kBootMs; the process stays in started_ and is
    // still stopped by the destructor.
    return WaitForText(HostPath("box.log"), "tezo-box: running:", kBootMs);
}

pid_t BoxHarness::StartWorker()
{
    // The trace variable makes the worker write the lines it draws to trace.txt, which Trace
    // reads.
    started_.push_back(SpawnProcess({root_.Path("/var/bin/Tezo"), "-nodaemon"},
                                    {"TEZO_TRACE_SUBTITLES=" + HostPath("trace.txt")}, HostPath("tezo.log")));
    return started_.back();
}

pid_t BoxHarness::StartDaemon()
{
    // Started without -nodaemon; the workers it launches are found through Workers rather than
    // started_.
    started_.push_back(SpawnProcess({root_.Path("/var/bin/Tezo")}, {"TEZO_TRACE_SUBTITLES=" + HostPath("trace.txt")},
                                    HostPath("tezo.log")));
    return started_.back();
}

int BoxHarness::Control(const std::string& target) const
{
    return HttpRequest(port_, "POST", target);
}

std::string BoxHarness::State() const
{
    std::string body;
    // Any status other than 200, or no answer, gives an empty string.
    return HttpRequest(port_, "GET", "/box/state", &body) == 200 ? body : "";
}

int BoxHarness::StatusPagesServed() const
{
    const std::string state = State();
    // The state is searched as text; atoi reads the number after the 14-character key, so
    // "statusPages":3 gives 3, and a missing key or empty state gives -1.
    const size_t at = state.find("\"statusPages\":");
    return at == std::string::npos ? -1 : atoi(state.c_str() + at + 14);
}

bool BoxHarness::WaitForStatusPages(int count, int timeoutMs) const
{
    // At least count, so a box that has already served more also satisfies the wait.
    return WaitUntil([&] { return StatusPagesServed() >= count; }, timeoutMs);
}

std::string BoxHarness::Log() const
{
    return ReadWholeFile(HostPath("tezo.log"));
}

std::string BoxHarness::BoxLog() const
{
    return ReadWholeFile(HostPath("box.log"));
}

int BoxHarness::CountInLog(const std::string& text) const
{
    return CountOccurrences(Log(), text);
}

bool BoxHarness::WaitForLog(const std::string& text, int timeoutMs, int count) const
{
    return WaitForText(HostPath("tezo.log"), text, timeoutMs, count);
}

std::vector<std::string> BoxHarness::Trace() const
{
    return SplitLines(ReadWholeFile(HostPath("trace.txt")));
}

bool BoxHarness::WaitForTraceGrowth(size_t beyond, int timeoutMs) const
{
    // beyond is a line count: true once the trace has more lines than that.
    return WaitUntil([&] { return Trace().size() > beyond; }, timeoutMs);
}

OsdPicture BoxHarness::Osd() const
{
    OsdPicture picture;
    picture.Load(root_.Path("/dev/fb/0"));
    return picture;
}

bool BoxHarness::WaitForOsd(const std::function<bool(const OsdPicture&)>& condition, int timeoutMs) const
{
    return WaitUntil(
        [&] {
            OsdPicture picture;
            // A framebuffer that cannot be loaded counts as not yet matching.
            return picture.Load(root_.Path("/dev/fb/0")) && condition(picture);
        },
        timeoutMs);
}

bool BoxHarness::WaitForQuietOsd(int timeoutMs) const
{
    // previous starts empty and survives between polls, so the first read never counts as quiet;
    // each later read is compared with the one before.
    std::vector<uint8_t> previous;
    return WaitForOsd(
        [&](const OsdPicture& p) {
            std::vector<uint8_t> now = p.Region(0, 0, 720, 576);
            const bool quiet = now == previous;
            previous.swap(now);
            return quiet;
        },
        timeoutMs);
}

std::vector<pid_t> BoxHarness::Workers() const
{
    std::vector<pid_t> workers;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return workers;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        // Only all-digit /proc entries are processes.
        if (*end != '\0' || pid <= 0)
            continue;
        const std::string dir = std::string("/proc/") + entry->d_name;
        // A worker that has ended but not been reaped yet is no longer one.
        const std::string stat = ReadWholeFile(dir + "/stat");
        // The state letter follows the command name in parentheses; searching from the end copes
        // with a name that itself contains ')'. 'Z' marks an unreaped process.
        const size_t paren = stat.rfind(')');
        if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z')
            continue;
        if (IsWorkerOf(dir, root_.path()))
            workers.push_back(pid_t(pid));
    }
    closedir(proc);
    return workers;
}

bool BoxHarness::WaitForWorkerOtherThan(pid_t replaced, int timeoutMs) const
{
    return WaitUntil(
        [&] {
            const std::vector<pid_t> workers = Workers();
            // Exactly one worker: during a handover two may run at once, and that does not count.
            return workers.size() == 1 && workers.front() != replaced;
        },
        timeoutMs);
}

bool BoxHarness::WaitForExitStatus(pid_t pid, int timeoutMs, int* status) const
{
    // waitpid with WNOHANG returns the pid once the process has ended and fills status; this works
    // only for children, including those reparented through the subreaper.
    return WaitUntil([&] { return waitpid(pid, status, WNOHANG) == pid; }, timeoutMs);
}

std::string ZapTo(int serviceId, int mux)
{
    // ZapTo(5, 2) gives "/box/zap?sid=5&mux=2".
    return "/box/zap?sid=" + std::to_string(serviceId) + "&mux=" + std::to_string(mux);
}

std::string NewServiceLine(int pid, int serviceId)
{
    char line[128];
    // Each number appears in decimal, then in hex: pid 1068 prints as 1068(42c).
    snprintf(line, sizeof line, "TezoApp: New service? vtxtpid=%d(%x) ServiceId=%d(%x)\n", pid, pid, serviceId,
             serviceId);
    return line;
}
