// Transport streams that the end-to-end tests put on air, written into a test's root.
#pragma once
#include <string>

// The stream generator's demo: services 101 (German, page 150), 102 (Swedish, 777) and
// 103 (French, 888), subtitles changing every 4 seconds and repeated every second.
const int kGermanService = 101;
const int kSwedishService = 102;
const int kFrenchService = 103;
bool WriteDemoStream(const std::string& path, int seconds);

// A radio multiplex: one service with an audio stream and no teletext at all.
const int kRadioService = 9;
bool WriteRadioStream(const std::string& path);
