// Starting and stopping the virtual receiver from tests.
#include "box/tests/running_box.h"

#include <csignal>
#include <sys/wait.h>

int RunBoxCommand(const std::vector<std::string>& arguments, const std::string& logPath)
{
    std::vector<std::string> argv = {TEZO_BOX_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = SpawnProcess(argv, {}, logPath);
    int status = 0;
    if (!WaitForExit(pid, 30000, &status)) {
        StopProcess(pid);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunningBox::RunningBox(const TestRoot& root, const std::vector<std::string>& files,
                       const std::vector<std::string>& extraOptions, const std::vector<std::string>& extraEnv)
{
    logPath_ = root.path() + "/box.log";
    if (RunBoxCommand({"init", root.path()}, logPath_) != 0)
        return;
    port_ = FreeTcpPort();
    std::vector<std::string> argv = {TEZO_BOX_PROGRAM, "run", "--root", root.path(), "--port", std::to_string(port_)};
    for (const std::string& f : files) {
        argv.push_back("--ts");
        argv.push_back(f);
    }
    argv.insert(argv.end(), extraOptions.begin(), extraOptions.end());
    pid_ = SpawnProcess(argv, extraEnv, logPath_);
    started_ = WaitForText(logPath_, "tezo-box: running:", 20000);
}

RunningBox::~RunningBox()
{
    if (pid_ > 0)
        StopProcess(pid_);
}

bool RunningBox::Stop(int timeoutMs, int* exitCode)
{
    kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitForExit(pid_, timeoutMs, &status))
        return false;
    pid_ = -1;
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

std::string RunningBox::Url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + target;
}

httplib::Result RunningBox::Get(const std::string& target, const std::string& login, const std::string& password) const
{
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    if (!login.empty())
        client.set_basic_auth(login.c_str(), password.c_str());
    return client.Get(target.c_str());
}

httplib::Result RunningBox::Post(const std::string& target) const
{
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client.Post(target.c_str());
}
