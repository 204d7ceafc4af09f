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

// A multiplex of one service without teletext whose tables announce DVB subtitles on
// kDvbSubtitlePid: Finnish (page 2) and German for the hard of hearing (4) and normal (5).
const int kDvbSubtitleService = 11;
const int kDvbSubtitlePid = 0x321;
bool WriteDvbSubtitleTablesStream(const std::string& path);

// Subtitles in the broadcast's own characters and colours: service 201 (Italian, page 888,
// header option 3) with a yellow and a cyan row, service 202 (Czech, page 777, option 6).
const int kItalianService = 201;
const int kCzechService = 202;
const char kItalianLines[2][32] = {" Perché è già qui?", " Arrivo subito."};
const char kCzechLine[] = "Dobře, děkuji.";
bool WriteNationalStream(const std::string& path);

// A service whose PMT announces page 888 (type 2) as "und", or as the language given, while it
// sends the demo's German subtitles on page 690 and its Swedish ones on 691, each with the
// subtitle flag and its national option.
const int kOnAirService = 104;
const int kOnAirTeletextPid = 0x204;
const int kOnAirGermanPage = 0x690;
const int kOnAirSwedishPage = 0x691;
bool WriteOnAirStream(const std::string& path, int seconds, int serviceId = kOnAirService,
                      const char* announced = "und");
