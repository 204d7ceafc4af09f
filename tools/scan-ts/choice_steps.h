// The steps of the worker's decision that tezo-scan-ts follows, each with its reasons.
#pragma once
#include <string>

#include "daemon/settings.h"
#include "selection/dvb_selection.h"
#include "tools/scan-ts/worker_choice.h"

struct Decision {
    const ScanRecords& scan;
    const SettingsRecord& settings;
    const StatusReport& report;
    const std::string& channelsPath;  // empty: no channel list
    WorkerChoice choice;

    void Why(const std::string& line) { choice.why.push_back(line); }
};

// TezoApp::SelectSubtitle: the teletext page and PID from the tables and the channel list;
// *page stays -1 without one. `spokenFor`: the tables or a channel list line say what the
// service has (FollowUpWithoutPage).
void ChooseTeletext(Decision* d, int* page, int* pid, bool* spokenFor);

// TezoApp::SelectDvbSubtitle: true with the DVB subtitles it takes; the reason either way.
bool FindDvb(const Decision& d, DvbSubtitleChoice* dvb, std::string* reason);
