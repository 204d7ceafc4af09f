// Transport streams that the end-to-end tests put on air, written into a test's root.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// A service with an audio stream and teletext subtitles on a page its PMT announces (type 2, and
// page 100 as the initial page), sent as on air: each subtitle's PES goes out `leadMs` before
// its PTS by the PCR, which rides on the audio PID. Subtitle n (from 1) reads "Untertitel n" and
// erases the one before; an empty page ends the sequence, sent `spacingMs` after the last one.
const int kTimedTeletextService = 105;
const int kTimedTeletextPid = 0x205;
const int kTimedAudioPid = 0x206;
struct TimedTeletextOptions {
    const char* language = "ger";
    int page = 0x150;
    int national = 1;  // the header's national option
    int subtitles = 4;
    int firstMs = 1000;    // the PCR at which the first is sent
    int spacingMs = 4000;  // between two sendings
    int leadMs = 2500;
    // Nonzero: every teletext PTS that many minutes further off the PCR, meaningless (one real
    // capture's are 37 minutes off), so each subtitle is due on arrival.
    int ptsSkewMinutes = 0;
    int pcrPeriodMs = 100;  // 0: no PCR at all
    bool audio = true;      // PES every 24 ms whose PTS lead the PCR by 60 ms
};

// Times in 90 kHz, as on the wire.
struct TimedTeletextSubtitle {
    int64_t sent;                    // the PCR its PES goes out at
    int64_t pts;                     // the PTS it carries (33 bits)
    int64_t due;                     // the PCR it is due at: its PTS, or `sent` when the PTS are meaningless
    std::vector<std::string> lines;  // UTF-8; none for the empty page
};

struct TimedTeletextStream {
    TimedTeletextOptions options;
    int64_t length;  // of one pass: whole seconds, 1 to 2 s past the last subtitle's due time
    std::vector<TimedTeletextSubtitle> subtitles;  // in the order sent, the empty page last
};

TimedTeletextStream TimedTeletext(const TimedTeletextOptions& options = {});
bool WriteTimedTeletextStream(const std::string& path, const TimedTeletextStream& stream);
