// The demo stream: three services in German, Swedish and French whose subtitles change
// every few seconds and use their language's national characters.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ttxgen {

// UTF-8 text to teletext codes of a G0 Latin national option (EN 300 706 15.2): 0 English,
// 1 German, 2 Swedish/Finnish, 4 French. Characters the option lacks become '?'.
std::vector<uint8_t> EncodeNationalText(const std::string& utf8, int national);

struct DemoSubtitle {
    std::vector<std::string> lines;
};

struct DemoService {
    int number;
    int teletextPid;
    const char* language;
    int page;
    int national;
    std::vector<DemoSubtitle> subtitles;
};

std::vector<DemoService> DemoServices();
// Writes `seconds` of stream; subtitles change every `changeSeconds`.
bool WriteDemoStream(FILE* out, int seconds, int changeSeconds = 4);

}  // namespace ttxgen
