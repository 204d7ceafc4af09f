// wget started with an argument vector and read through a pipe; URLs of enigma's web interface.
#include "platform/web_request.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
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
    char* const argv[] = {const_cast<char*>("wget"), const_cast<char*>("-q"), const_cast<char*>(url.c_str()),
                          const_cast<char*>("-O"), const_cast<char*>(outputFile), nullptr};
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

int OpenWebRequest(const std::string& url, WebRequest* request)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = SpawnWget(url, "-", fds[1]);
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return -1;
    }
    FILE* answer = fdopen(fds[0], "r");
    if (answer == nullptr) {
        close(fds[0]);
        WaitForChild(child);
        return -1;
    }
    request->answer = answer;
    request->child = child;
    return 0;
}

void CloseWebRequest(WebRequest* request)
{
    fclose(request->answer);
    request->answer = nullptr;
    WaitForChild(request->child);
}

int RunWebRequest(const std::string& url)
{
    const pid_t child = SpawnWget(url, "/dev/null", -1);
    if (child < 0)
        return -1;
    const int status = WaitForChild(child);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
