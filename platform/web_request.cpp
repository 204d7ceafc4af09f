// wget started with an argument vector and read through a pipe within a deadline; URLs of
// enigma's web interface.
#include "platform/web_request.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"

extern char** environ;

const volatile sig_atomic_t* webRequestsGoOn = nullptr;

namespace {

// How often a request in flight looks at its bounds.
const int kPollSliceMs = 100;
const int kWaitSliceMs = 10;

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Starts wget with its standard output on `outputFd` (or left alone when -1): the child's
// process id, or -1.
pid_t SpawnWget(const std::string& url, const char* outputFile, int outputFd)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    char* const argv[] = {const_cast<char*>("wget"), const_cast<char*>("-q"),       const_cast<char*>(url.c_str()),
                          const_cast<char*>("-O"),   const_cast<char*>(outputFile), nullptr};
    pid_t child = -1;
    const int result = posix_spawnp(&child, "wget", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? child : -1;
}

int WaitForChild(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

bool MayGoOn(int64_t deadline)
{
    return (webRequestsGoOn == nullptr || *webRequestsGoOn != 0) && MonotonicMs() < deadline;
}

// A wget that overran is ended by its PID, whatever wget it is, and reaped.
void EndChild(pid_t child)
{
    kill(child, SIGKILL);
    WaitForChild(child);
}

// The child's wait status once it has ended in time, else -1 after ending it.
int WaitBounded(pid_t child, int64_t deadline)
{
    while (true) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return status;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (!MayGoOn(deadline)) {
            EndChild(child);
            return -1;
        }
        poll(nullptr, 0, kWaitSliceMs);
    }
}

// Reads until the end of the answer or the size limit: false when the bounds ran out first.
bool ReadBounded(int fd, int64_t deadline, std::string* answer)
{
    char buffer[4096];
    while (answer->size() < kWebAnswerLimit) {
        if (!MayGoOn(deadline))
            return false;
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, kPollSliceMs) <= 0)
            continue;
        const size_t wanted = std::min(sizeof buffer, kWebAnswerLimit - answer->size());
        const ssize_t got = read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        answer->append(buffer, size_t(got));
    }
    return true;
}

}  // namespace

std::string PercentEncode(const char* text)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != '\0'; c++) {
        if (IsUnreserved(*c)) {
            encoded += char(*c);
        } else {
            encoded += '%';
            encoded += kHexDigits[*c >> 4];
            encoded += kHexDigits[*c & 0x0F];
        }
    }
    return encoded;
}

std::string WebInterfaceUrl(const char* pathAndQuery, int port, const char* login, const char* password)
{
    std::string url = "http://";
    if (login != nullptr)
        url += PercentEncode(login) + ":" + PercentEncode(password) + "@";
    return url + TEZO_WEB_HOST ":" + std::to_string(port) + pathAndQuery;
}

std::string WebInterfaceUrlForLog(const char* pathAndQuery)
{
    return std::string("http://" TEZO_WEB_HOST) + pathAndQuery;
}

int FetchWebAnswer(const std::string& url, std::string* answer)
{
    answer->clear();
    const int64_t deadline = MonotonicMs() + kWebRequestTimeoutMs;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = SpawnWget(url, "-", fds[1]);
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return -1;
    }
    const bool inTime = ReadBounded(fds[0], deadline, answer);
    close(fds[0]);
    if (inTime && answer->size() >= kWebAnswerLimit) {
        // The rest of an endless page is not worth waiting for.
        EndChild(child);
        return 0;
    }
    if (!inTime) {
        EndChild(child);
        answer->clear();
    } else if (WaitBounded(child, deadline) < 0) {
        answer->clear();
    }
    return 0;
}

int RunWebRequest(const std::string& url)
{
    const int64_t deadline = MonotonicMs() + kWebRequestTimeoutMs;
    const pid_t child = SpawnWget(url, "/dev/null", -1);
    if (child < 0)
        return -1;
    const int status = WaitBounded(child, deadline);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
