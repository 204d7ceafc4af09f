// The worker's decision for one status report, in SelectAndStart's order and by its functions:
// the output choice before the teletext choice (DVB subtitles first when the settings say so),
// the teletext choice, the output choice after it; and why.
#include "tools/scan-ts/worker_choice.h"

#include "selection/output_choice.h"
#include "tools/scan-ts/choice_steps.h"
#include "tools/scan-ts/choice_words.h"

namespace {

// Prefixed to the DVB reason as the first "why" line, and only when UseDvbSubtitles is
// kDvbSubtitlesFirst; kDvbAfter serves the fallback lines written after the teletext choice.
const char kDvbFirst[] = "DVB subtitles come before teletext (UseDvbSubtitles 2)";
const char kDvbAfter[] = "DVB subtitles come after teletext (UseDvbSubtitles 1)";

// The DVB choice, made once: the worker's output choice weighs whether it found any.
struct DvbFinding {
    // The result of FindDvb, which also fills choice and reason; it becomes query.dvbSubtitleFound
    // for both ChooseOutput calls.
    bool found;
    DvbSubtitleChoice choice;
    std::string reason;
};

// Writes no "why" line of its own, so each caller adds the DVB reason first; language is copied so
// the choice names the code the DVB subtitles went by.
void ShowDvb(Decision* d, const DvbFinding& dvb)
{
    d->choice.outcome = Outcome::kDvbSubtitles;
    d->choice.dvb = dvb.choice;
    d->choice.language = dvb.choice.language;
}

// When UseOnAirPages is 1, the setting allowed a search, so the only reason this gives is the
// missing teletext PID.
std::string NoSearchReason(const SettingsRecord& settings)
{
    if (settings.UseOnAirPages != 1)
        return Format("no search of the pages on air (UseOnAirPages %d)", settings.UseOnAirPages);
    return "no search of the pages on air: there is no teletext PID to search";
}

void SearchOnAir(Decision* d, int pid, const DvbFinding& dvb)
{
    d->choice.outcome = Outcome::kOnAirSearch;
    d->choice.pid = pid;
    d->Why(
        Format("the worker searches the pages on air of PID %s for a page flagged as subtitles in %s "
               "(UseOnAirPages 1); what it finds depends on the pages sent",
               Numbered(pid).c_str(), WantedLanguages(d->settings).c_str()));
    // In fallback mode the DVB finding is explained too, because DVB subtitles stand behind a
    // search that finds nothing.
    if (d->settings.UseDvbSubtitles == kDvbSubtitlesFallback)
        d->Why(std::string("should the search find none: ") + kDvbAfter + ": " + dvb.reason);
}

void ExplainNothing(Decision* d, bool spokenFor, const DvbFinding& dvb)
{
    // When the teletext choice spoke for the service, that verdict is final, so no setting lines
    // follow.
    if (spokenFor) {
        d->Why(
            "so nothing is shown: what the tables or the channel list say of the service stands, and neither "
            "a search on air nor DVB subtitles takes its place");
        return;
    }
    d->Why(NoSearchReason(d->settings));
    // The fallback branch returns before "so nothing is shown", leaving the DVB reason as the last
    // line.
    if (d->settings.UseDvbSubtitles == kDvbSubtitlesFallback) {
        d->Why(std::string(kDvbAfter) + ": " + dvb.reason);
        return;
    }
    // kDvbSubtitlesFirst adds nothing here, since ChooseAsWorker already wrote its line before the
    // teletext choice.
    if (d->settings.UseDvbSubtitles == kDvbSubtitlesOff)
        d->Why("DVB subtitles are off (UseDvbSubtitles 0)");
    d->Why("so nothing is shown");
}

// SelectAndStart after the teletext choice.
void AfterTeletextChoice(Decision* d, OutputQuery query, const TeletextChoice& teletext, const DvbFinding& dvb)
{
    // The query arrives by value. useDvbSubtitles and dvbSubtitleFound carry over from the first
    // stage, and only the stage and the teletext facts change.
    query.stage = kAfterTeletextChoice;
    // A page of -1 means the teletext choice found no page.
    query.teletextPage = teletext.page != -1;
    query.spokenFor = teletext.spokenFor;
    query.onAirSearchWanted = OnAirSearchWanted(d->settings.UseOnAirPages, teletext.pid);
    switch (ChooseOutput(query)) {
    case kOutputTeletextPage:
        d->choice.outcome = Outcome::kTeletextPage;
        d->choice.page = teletext.page;
        d->choice.pid = teletext.pid;
        return;
    case kOutputOnAirSearch:
        SearchOnAir(d, teletext.pid, dvb);
        return;
    // DVB subtitles won only after teletext, so the lines say why no search ran before the DVB
    // reason.
    case kOutputDvbSubtitles:
        d->Why(NoSearchReason(d->settings));
        d->Why(std::string(kDvbAfter) + ": " + dvb.reason);
        ShowDvb(d, dvb);
        return;
    case kOutputNothing:
        ExplainNothing(d, teletext.spokenFor, dvb);
        return;
    }
}

}  // namespace

WorkerChoice ChooseAsWorker(const ScanRecords& scan, const SettingsRecord& settings, const StatusReport& report,
                            const std::string& channelsPath)
{
    // The choice starts from its defaults: outcome kNothing, page and pid -1.
    Decision d{scan, settings, report, channelsPath, {}};
    d.choice.serviceId = report.serviceId;
    DvbFinding dvb;
    // FindDvb runs once, before either stage, so both stages and every "why" line rest on the same
    // finding.
    dvb.found = FindDvb(d, &dvb.choice, &dvb.reason);
    OutputQuery query = {};
    query.stage = kBeforeTeletextChoice;
    query.useDvbSubtitles = settings.UseDvbSubtitles;
    query.dvbSubtitleFound = dvb.found;
    if (settings.UseDvbSubtitles == kDvbSubtitlesFirst)
        d.Why(std::string(kDvbFirst) + ": " + dvb.reason);
    // In the first stage DVB subtitles can win outright, and then the teletext choice is never
    // made.
    if (ChooseOutput(query) == kOutputDvbSubtitles) {
        ShowDvb(&d, dvb);
        return d.choice;
    }
    // ChooseTeletext takes the Decision, so its own "why" lines come before those of the second
    // stage.
    AfterTeletextChoice(&d, query, ChooseTeletext(&d, report.teletextPid), dvb);
    return d.choice;
}
