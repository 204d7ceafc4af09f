// The teletext step of the worker's decision as TezoApp::SelectSubtitle takes it, with the
// channel list file read as the worker reads it, and why: the program of a played-back
// recording, the channel list before or after the tables, the entry or line chosen.
#include <cstdio>
#include <cstring>

#include "daemon/enigma_status.h"
#include "selection/list_file.h"
#include "selection/page_selection.h"
#include "selection/stream_choice.h"
#include "tools/scan-ts/choice_steps.h"
#include "tools/scan-ts/choice_words.h"

namespace {

// Adds a reason only when the plan took the program from the teletext PID, as in playback; a plan
// service equal to the reported one means no program carries the PID, else e.g. PID 0x42c names
// program 0xfa6.
void ExplainProgram(Decision* d, const TeletextPlan& plan, int pid)
{
    if (!plan.programFromPid)
        return;
    if (plan.serviceId == d->report.serviceId)
        d->Why(Format("playback (mode %d) reports no service, and no program carries the teletext PID %s",
                      kModePlayback, Numbered(pid).c_str()));
    else
        d->Why(Format("playback (mode %d) reports no service: the teletext PID %s is program %s's", kModePlayback,
                      Numbered(pid).c_str(), Numbered(plan.serviceId).c_str()));
}

// The entry the choice took, for the code it carries (a wanted "fre" takes "fra").
const TeletextEntry* EntryAt(const ScanRecords& scan, int serviceId, int pid, int page, int type, const char* language)
{
    for (int r = 0; r < scan.programCount; r++) {
        const ProgramRecord& record = scan.programs[r];
        // The service and PID test sits in the loop condition, so records for other services or
        // PIDs are passed over without looking at their entries.
        for (int e = 0; record.programNumber == serviceId && record.pid == pid && e < record.entryCount; e++) {
            const TeletextEntry& entry = record.entries[e];
            // LanguageMatches rather than equality, so the entry found may carry another code than
            // the wanted one.
            if (entry.page == page && entry.type == type && LanguageMatches(entry.language, language))
                return &entry;
        }
    }
    return nullptr;
}

// rank picks which settings language was wanted; when no entry is found the wanted code is printed
// instead; page is printed in hex, so 0x889 shows as 889.
std::string FoundInTables(const Decision& d, int serviceId, int rank, int page, int pid)
{
    const SettingsRecord& settings = d.settings;
    const char* wanted = rank == kTablesFirstLanguage ? settings.Language : settings.SecondLanguage;
    const TeletextEntry* entry = EntryAt(d.scan, serviceId, pid, page, settings.SubtileType, wanted);
    const char* code = entry != nullptr ? entry->language : wanted;
    std::string reason = Format(
        "the tables announce %s %s (type %d) on page %x of PID %s, the type SubtileType %d "
        "asks for, in %s",
        code, TeletextTypeWords(settings.SubtileType), settings.SubtileType, page, Numbered(pid).c_str(),
        settings.SubtileType, LanguageRank(rank, settings).c_str());
    // Only when the entry's code differs: a wanted "fre" matching an entry "fra" adds ", which
    // takes the code fra as well".
    if (strcmp(code, wanted) != 0)
        reason += Format(", which takes the code %s as well", code);
    return reason;
}

// The tables' part of the choice, and why they gave no page.
void ExplainTables(Decision* d, const TeletextChoice& choice)
{
    const SettingsRecord& s = d->settings;
    const int serviceId = choice.plan.serviceId;
    // Three outcomes: the page found, subtitles in a wanted language but none of SubtileType, or
    // none in either language.
    if (choice.source == kTablesFirstLanguage || choice.source == kTablesSecondLanguage)
        d->Why(FoundInTables(*d, serviceId, choice.source, choice.page, choice.pid));
    else if (AnnouncesSubtitlePage(d->scan.programs, d->scan.programCount, serviceId, s.Language, s.SecondLanguage))
        d->Why(
            Format("the tables announce teletext subtitles in %s for the service, but none of type %d (%s), "
                   "which SubtileType %d asks for",
                   WantedLanguages(s).c_str(), s.SubtileType, TeletextTypeWords(s.SubtileType), s.SubtileType));
    else
        d->Why(Format("the tables announce no teletext subtitles (type 2 or 5) in %s for the service",
                      WantedLanguages(s).c_str()));
}

// A file that cannot be opened counts as having no line; the file is opened and closed on every
// call, so each language searched reads it anew.
ChannelLineMatch FindLineInFile(const std::string& path, int serviceId, const char* language, bool serviceOnly,
                                ListLine* line)
{
    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr)
        return kNoChannelLine;
    const ChannelLineMatch match = FindChannelLine(file, serviceId, language, serviceOnly, line);
    fclose(file);
    return match;
}

// The line's three numbers are printed in hex as the list holds them; a zero PID or page adds what
// it means to the reason.
std::string FoundInList(const SettingsRecord& settings, const ListLine& line, ChannelLineMatch match, int rank)
{
    std::string reason =
        Format("its line \"%x %x %x %s\" is the service's ", line.serviceId, line.second, line.third, line.language);
    reason += match == kServiceLine ? "in any language (ExternalSearchMode 1)" : "for " + LanguageRank(rank, settings);
    if (line.second == 0)
        reason += "; PID 0 keeps the teletext PID enigma reports";
    if (line.third == 0)
        reason += "; page 0 says to show no teletext page for the service";
    return reason;
}

// As SearchChannelList reads it: the service's line for the first language, then for the
// second; *rank tells which found it.
ChannelListAnswer ReadChannelList(const Decision& d, int serviceId, int* rank)
{
    const SettingsRecord& s = d.settings;
    const char* languages[] = {s.Language, s.SecondLanguage};
    // Runs not at all without --channels; with ExternalSearchMode nonzero each pass matches the
    // service alone, so the first pass finds any line the second could. rank becomes 1 or 2, and
    // stays as the caller set it when nothing is found.
    for (int r = 0; r < 2 && !d.channelsPath.empty(); r++) {
        ChannelListAnswer answer = {kNoChannelLine, {}};
        answer.match = FindLineInFile(d.channelsPath, serviceId, languages[r], s.ExternalSearchMode != 0, &answer.line);
        if (answer.match != kNoChannelLine) {
            *rank = r + 1;
            return answer;
        }
    }
    return {kNoChannelLine, {}};
}

// Called only for a list read before or after the tables, so the rule prefix has just those two
// cases; the languages are named only when the search was by language as well.
void ExplainChannelList(Decision* d, const TeletextChoice& choice, const ChannelListAnswer& answer, int rank)
{
    const SettingsRecord& s = d->settings;
    const std::string rule = choice.plan.channelListTurn == kChannelListBeforeTables
                                 ? "the channel list comes before the tables (UseExternalChannels 2): "
                                 : "the channel list comes after the tables (UseExternalChannels 1): ";
    if (d->channelsPath.empty())
        d->Why(rule + "no channel list given (--channels)");
    else if (answer.match == kNoChannelLine)
        d->Why(rule + Format("no line for service %x", choice.plan.serviceId) +
               (s.ExternalSearchMode != 0 ? "" : " in " + WantedLanguages(s)));
    else
        d->Why(rule + FoundInList(s, answer.line, answer.match, rank));
}

// The reasons follow the order the worker consults: a list read first is explained before the
// tables, the tables are skipped when that list's line was taken, a list read after them comes
// last, and an unread list is mentioned only when no page was chosen.
void Explain(Decision* d, const TeletextChoice& choice, const ChannelListAnswer& answer, int rank, int pid)
{
    const ChannelListTurn turn = choice.plan.channelListTurn;
    ExplainProgram(d, choice.plan, pid);
    if (turn == kChannelListBeforeTables)
        ExplainChannelList(d, choice, answer, rank);
    if (turn != kChannelListBeforeTables || choice.source != kChannelListLine)
        ExplainTables(d, choice);
    if (turn == kChannelListAfterTables)
        ExplainChannelList(d, choice, answer, rank);
    else if (turn == kChannelListNotRead && choice.source == kNoTeletextPage)
        d->Why(Format("the channel list is not read (UseExternalChannels %d)", d->settings.UseExternalChannels));
}

// The language reported for the choice: the wanted settings language for a table page, so "fre"
// stays "fre" though the entry says "fra"; the line's own language for a list line; empty when
// there is no page.
const char* LanguageOf(const SettingsRecord& s, const TeletextChoice& choice, const ListLine& line)
{
    switch (choice.source) {
    case kTablesFirstLanguage:
        return s.Language;
    case kTablesSecondLanguage:
        return s.SecondLanguage;
    case kChannelListLine:
        return line.language;
    case kNoTeletextPage:
        break;
    }
    return "";
}

}  // namespace

// Planning first tells which service the choice is for and whether the channel list is read; the
// list is read for plan.serviceId, which in playback comes from the PID, and the query then
// carries its answer into ChooseTeletextPage. rank stays 0 when the list is not read.
TeletextChoice ChooseTeletext(Decision* d, int pid)
{
    const SettingsRecord& s = d->settings;
    TeletextQuery query = {d->scan.programs,
                           d->scan.programCount,
                           d->report.serviceId,
                           pid,
                           d->report.mode == kModePlayback,
                           s.Language,
                           s.SecondLanguage,
                           s.SubtileType,
                           s.UseExternalChannels,
                           {kNoChannelLine, {}}};
    const TeletextPlan plan = PlanTeletextChoice(query);
    int rank = 0;
    if (plan.channelListTurn != kChannelListNotRead)
        query.channelList = ReadChannelList(*d, plan.serviceId, &rank);
    const TeletextChoice choice = ChooseTeletextPage(query);
    d->choice.serviceId = plan.serviceId;
    d->choice.language = LanguageOf(s, choice, query.channelList.line);
    Explain(d, choice, query.channelList, rank, pid);
    return choice;
}
