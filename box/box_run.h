// "tezo-box run": the long-running receiver.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "box/demux_server.h"
#include "box/web_server.h"

struct RunOptions {
    std::string root;
    int port = 0;
    std::vector<std::string> files;
    // The worker's built-in defaults, so a root without a settings file works.
    Credentials credentials{"sunfleck", "vole"};
    uint64_t bitRate = 2000000;  // pacing of files with neither PCR nor PTS
    bool stc = true;             // the demux answers the STC request (--no-stc: a driver without it)
    WebLimits web;
    DemuxLimits demux;
};

// Runs until SIGTERM or SIGINT: 0, or 1 when the receiver cannot start.
int RunBox(const RunOptions& options);
