// What the worker would show for a status report and why: its decision, step by step in the
// order of SelectAndStart (daemon/supervision.cpp), made with the selection's own functions.
#pragma once
#include <string>
#include <vector>

#include "daemon/settings.h"
#include "selection/dvb_selection.h"
#include "tools/scan-ts/scan_records.h"

// What enigma reports: the service (0 or -1 in playback), its teletext PID (-1: none) and the
// mode (2: playback of a recording).
struct StatusReport {
    int serviceId;
    int teletextPid;
    int mode;
};

enum class Outcome { kTeletextPage, kDvbSubtitles, kOnAirSearch, kNothing };

struct WorkerChoice {
    Outcome outcome = Outcome::kNothing;
    int serviceId = 0;  // the program the teletext choice went by
    int page = -1;
    int pid = -1;                  // teletext PID of the page, or of the search on air
    std::string language;          // the code the chosen subtitles went by
    DvbSubtitleChoice dvb{};       // the DVB subtitles shown
    std::vector<std::string> why;  // one line per step the worker takes
};

WorkerChoice ChooseAsWorker(const ScanRecords& scan, const SettingsRecord& settings, const StatusReport& report,
                            const std::string& channelsPath);
