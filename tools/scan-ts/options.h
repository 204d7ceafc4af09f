// The command line of tezo-scan-ts: the recording, what enigma would report, and the worker's
// settings it stands for.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "daemon/settings.h"

struct ToolOptions {
    std::string tsPath;
    std::string confPath;
    std::string channelsPath;
    // Settings given as options, each as its key and value, in the order given.
    std::vector<std::pair<std::string, std::string>> settings;
    bool serviceGiven = false;
    int serviceId = 0;
    bool pidGiven = false;
    int pid = -1;
    int mode = 0;
};

extern const char kUsage[];

bool ParseOptions(int argc, char** argv, ToolOptions* options);

// The settings the worker would run with: its defaults, then the settings file, then the
// options. False with a reason when the settings file cannot be read.
bool LoadToolSettings(const ToolOptions& options, SettingsRecord* settings, std::string* error);
