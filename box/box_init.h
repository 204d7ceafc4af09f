// Lays out a receiver root that TEZO_ROOT can point at.
#pragma once
#include <string>

struct InitOptions {
    std::string root;
    std::string program;  // the built Tezo to install as var/bin/Tezo; "" to skip
    std::string font;     // a TrueType file to install as share/fonts/pakenham.ttf
    int lineLength = 720;
};

// 0, or -1 after a log line.
int InitRoot(const InitOptions& options);
