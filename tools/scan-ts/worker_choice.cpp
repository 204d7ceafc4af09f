// The worker's decision for one status report, in SelectAndStart's order: DVB subtitles first
// when the settings say so, the teletext choice, then what follows a choice without a page.
#include "tools/scan-ts/worker_choice.h"

#include "selection/stream_choice.h"
#include "tools/scan-ts/choice_steps.h"
#include "tools/scan-ts/choice_words.h"

namespace {

const char kDvbFirst[] = "DVB subtitles come before teletext (UseDvbSubtitles 2)";
const char kDvbAfter[] = "DVB subtitles come after teletext (UseDvbSubtitles 1)";

// As TezoApp::StartDvbSubtitles: shown when the choice finds some.
bool TakeDvb(Decision* d, const char* rule)
{
    DvbSubtitleChoice dvb;
    std::string reason;
    const bool found = FindDvb(*d, &dvb, &reason);
    d->Why(std::string(rule) + ": " + reason);
    if (found) {
        d->choice.outcome = Outcome::kDvbSubtitles;
        d->choice.dvb = dvb;
        d->choice.language = dvb.language;
    }
    return found;
}

// As TezoApp::WantsOnAirSearch has it.
bool WantsOnAirSearch(const SettingsRecord& settings, int pid)
{
    return settings.UseOnAirPages == 1 && pid > 0;
}

std::string NoSearchReason(const SettingsRecord& settings)
{
    if (settings.UseOnAirPages != 1)
        return Format("no search of the pages on air (UseOnAirPages %d)", settings.UseOnAirPages);
    return "no search of the pages on air: there is no teletext PID to search";
}

void SearchOnAir(Decision* d, int pid)
{
    d->choice.outcome = Outcome::kOnAirSearch;
    d->choice.pid = pid;
    d->Why(Format("the worker searches the pages on air of PID %s for a page flagged as subtitles in %s "
                  "(UseOnAirPages 1); what it finds depends on the pages sent",
                  Numbered(pid).c_str(), WantedLanguages(d->settings).c_str()));
    if (d->settings.UseDvbSubtitles != kDvbSubtitlesFallback)
        return;
    DvbSubtitleChoice dvb;
    std::string reason;
    FindDvb(*d, &dvb, &reason);
    d->Why(std::string("should the search find none: ") + kDvbAfter + ": " + reason);
}

void ExplainNothing(Decision* d, bool spokenFor)
{
    if (spokenFor) {
        d->Why("so nothing is shown: what the tables or the channel list say of the service stands, and neither "
               "a search on air nor DVB subtitles takes its place");
        return;
    }
    d->Why(NoSearchReason(d->settings));
    if (d->settings.UseDvbSubtitles == kDvbSubtitlesOff)
        d->Why("DVB subtitles are off (UseDvbSubtitles 0)");
    d->Why("so nothing is shown");
}

// SelectAndStart after a teletext choice without a page.
void FollowUpWithoutTeletext(Decision* d, int pid, bool spokenFor)
{
    switch (FollowUpWithoutPage(d->settings.UseDvbSubtitles, WantsOnAirSearch(d->settings, pid), spokenFor)) {
    case kSearchPagesOnAir:
        SearchOnAir(d, pid);
        return;
    case kTryDvbSubtitles:
        d->Why(NoSearchReason(d->settings));
        TakeDvb(d, kDvbAfter);
        return;
    case kShowNothing:
        ExplainNothing(d, spokenFor);
        return;
    }
}

}  // namespace

WorkerChoice ChooseAsWorker(const ScanRecords& scan, const SettingsRecord& settings, const StatusReport& report,
                            const std::string& channelsPath)
{
    Decision d{scan, settings, report, channelsPath, {}};
    d.choice.serviceId = report.serviceId;
    if (settings.UseDvbSubtitles == kDvbSubtitlesFirst && TakeDvb(&d, kDvbFirst))
        return d.choice;
    const TeletextChoice teletext = ChooseTeletext(&d, report.teletextPid);
    if (teletext.page != -1) {
        d.choice.outcome = Outcome::kTeletextPage;
        d.choice.page = teletext.page;
        d.choice.pid = teletext.pid;
        return d.choice;
    }
    FollowUpWithoutTeletext(&d, teletext.pid, teletext.spokenFor);
    return d.choice;
}
