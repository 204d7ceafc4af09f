// The steps of the worker's decision that tezo-scan-ts follows, each with its reasons.
#pragma once
#include <string>

#include "daemon/settings.h"
#include "selection/dvb_selection.h"
#include "selection/teletext_choice.h"
#include "tools/scan-ts/worker_choice.h"

struct Decision {
    const ScanRecords& scan;
    const SettingsRecord& settings;
    const StatusReport& report;
    const std::string& channelsPath;  // empty: no channel list
    WorkerChoice choice;

    void Why(const std::string& line) { choice.why.push_back(line); }
};

// TezoApp::SelectSubtitle: ChooseTeletextPage for enigma's teletext PID `pid`, with the channel
// list read in its turn; the program and language it went by kept in d->choice, and why.
TeletextChoice ChooseTeletext(Decision* d, int pid);

// TezoApp::SelectDvbSubtitle: true with the DVB subtitles it takes; the reason either way.
bool FindDvb(const Decision& d, DvbSubtitleChoice* dvb, std::string* reason);
