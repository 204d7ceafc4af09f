// A tezo-box started for one test: its own root and port, waited for with deadlines, ended
// by PID.
#pragma once
#include <string>
#include <vector>

#include <httplib.h>
#include <sys/types.h>

#include "tests/support/process.h"
#include "tests/support/test_root.h"

class RunningBox {
public:
    // Lays out the root and starts the box on the files, with extra run options and
    // environment entries.
    RunningBox(const TestRoot& root, const std::vector<std::string>& files,
               const std::vector<std::string>& extraOptions = {}, const std::vector<std::string>& extraEnv = {});
    ~RunningBox();

    bool started() const { return started_; }
    int port() const { return port_; }
    std::string Log() const { return ReadWholeFile(logPath_); }
    // GET with optional basic credentials: the answer, or status -1 when nothing answered.
    httplib::Result Get(const std::string& target, const std::string& login = "",
                        const std::string& password = "") const;
    // POST, as the control routes take changes.
    httplib::Result Post(const std::string& target) const;
    // SIGTERM, as the user's Ctrl-C: true when the box ended within the deadline, with its
    // exit code (or -1 when a signal ended it).
    bool Stop(int timeoutMs, int* exitCode);
    pid_t pid() const { return pid_; }
    std::string Url(const std::string& target) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool started_ = false;
    std::string logPath_;
};

// Runs tezo-box with the arguments and returns its exit status (or -1 on timeout).
int RunBoxCommand(const std::vector<std::string>& arguments, const std::string& logPath);
