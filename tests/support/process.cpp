// Child processes and deadline-bound waiting for end-to-end tests.
#include "tests/support/process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/test_root.h"

pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   const std::string& logPath)
{
    // The pointer array is built before fork. The child's copy of memory keeps the strings it
    // points into alive until exec.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    // The parent gets the child's PID, or -1 if fork failed. Only the child runs on.
    if (pid != 0)
        return pid;
    // If the log cannot be opened, the child keeps the test's own stdout and stderr.
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        close(log);
    }
    // Later entries win, as on a shell command line.
    for (const std::string& e : extraEnv) {
        const size_t eq = e.find('=');
        if (eq != std::string::npos)
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    execvp(args[0], args.data());
    _exit(127);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is checked before the deadline on each turn, so it gets at least one try even
    // with a timeout of 0. It is retried every 20 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int CountOccurrences(const std::string& haystack, const std::string& needle)
{
    int count = 0;
    // The search resumes one past the last match, so overlapping matches count: "aa" occurs twice
    // in "aaa".
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        count++;
    return count;
}

bool WaitForText(const std::string& hostPath, const std::string& text, int timeoutMs, int count)
{
    return WaitUntil([&] { return CountOccurrences(ReadWholeFile(hostPath), text) >= count; }, timeoutMs);
}

bool WaitForExit(pid_t pid, int timeoutMs, int* status)
{
    return WaitUntil(
        [&] {
            const pid_t done = waitpid(pid, status, WNOHANG);
            // ECHILD counts as ended, because the child is already reaped or is not ours. The
            // status is then left unchanged.
            return done == pid || (done < 0 && errno == ECHILD);
        },
        timeoutMs);
}

void StopProcess(pid_t pid)
{
    // kill with 0 or -1 would signal the process group or every process, so such PIDs are skipped.
    if (pid <= 0)
        return;
    int status;
    kill(pid, SIGTERM);
    if (!WaitForExit(pid, 3000, &status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

int FreeTcpPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reports. The result is 0
    // if bind or getsockname fails.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}
