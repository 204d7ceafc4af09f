// Real processes for end-to-end tests: start with a log file, wait on conditions with
// deadlines (never fixed sleeps), end only what the test started, by PID.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts argv[0] with extra "NAME=value" environment entries; stdout and stderr go to logPath.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   const std::string& logPath);

// Polls until the condition holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
// Waits until the file contains the text (at least `count` times).
bool WaitForText(const std::string& hostPath, const std::string& text, int timeoutMs, int count = 1);
int CountOccurrences(const std::string& haystack, const std::string& needle);

// Waits for the child to end; true with its wait status, false on timeout.
bool WaitForExit(pid_t pid, int timeoutMs, int* status);
// Ends a child the test started: SIGTERM, then SIGKILL after a grace period; reaps it.
void StopProcess(pid_t pid);

// A free TCP port on 127.0.0.1 for a server under test.
int FreeTcpPort();
