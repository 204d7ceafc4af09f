// The teletext step of the worker's decision as TezoApp::SelectSubtitle takes it: the program
// of a played-back recording, the channel list before or after the tables, and why.
#include <cstdio>
#include <cstring>

#include "selection/list_file.h"
#include "selection/page_selection.h"
#include "selection/stream_choice.h"
#include "tools/scan-ts/choice_steps.h"
#include "tools/scan-ts/choice_words.h"

namespace {

const int kChannelListOverride = 2;
const int kChannelListFallback = 1;

// PlaybackServiceId: a played-back recording reports no service id; the record carrying the
// teletext PID tells which program it is.
int TeletextServiceId(Decision* d, int pid)
{
    const int serviceId = d->report.serviceId;
    if ((serviceId != -1 && serviceId != 0) || d->report.mode != 2 || pid == -1)
        return serviceId;
    const int program = ProgramOfTeletextPid(d->scan.programs, d->scan.programCount, pid, serviceId);
    if (program == serviceId)
        d->Why(Format("playback (mode 2) reports no service, and no program carries the teletext PID %s",
                      Numbered(pid).c_str()));
    else
        d->Why(Format("playback (mode 2) reports no service: the teletext PID %s is program %s's",
                      Numbered(pid).c_str(), Numbered(program).c_str()));
    return program;
}

// The entry the choice took, for the code it carries (a wanted "fre" takes "fra").
const TeletextEntry* EntryAt(const ScanRecords& scan, int serviceId, int pid, int page, int type,
                             const char* language)
{
    for (int r = 0; r < scan.programCount; r++) {
        const ProgramRecord& record = scan.programs[r];
        for (int e = 0; record.programNumber == serviceId && record.pid == pid && e < record.entryCount; e++) {
            const TeletextEntry& entry = record.entries[e];
            if (entry.page == page && entry.type == type && LanguageMatches(entry.language, language))
                return &entry;
        }
    }
    return nullptr;
}

std::string FoundInTables(const Decision& d, int serviceId, int rank, int page, int pid)
{
    const SettingsRecord& settings = d.settings;
    const char* wanted = rank == kStreamFirstLanguage ? settings.Language : settings.SecondLanguage;
    const TeletextEntry* entry = EntryAt(d.scan, serviceId, pid, page, settings.SubtileType, wanted);
    const char* code = entry != nullptr ? entry->language : wanted;
    std::string reason = Format("the tables announce %s %s (type %d) on page %x of PID %s, the type SubtileType %d "
                                "asks for, in %s",
                                code, TeletextTypeWords(settings.SubtileType), settings.SubtileType, page,
                                Numbered(pid).c_str(), settings.SubtileType, LanguageRank(rank, settings).c_str());
    if (strcmp(code, wanted) != 0)
        reason += Format(", which takes the code %s as well", code);
    return reason;
}

// ChooseStreamPage, and why it took nothing.
bool ChooseFromTables(Decision* d, int serviceId, int* page, int* pid)
{
    const SettingsRecord& s = d->settings;
    const StreamChoice rank = ChooseStreamPage(d->scan.programs, d->scan.programCount, serviceId, s.Language,
                                               s.SecondLanguage, s.SubtileType, page, pid);
    if (rank != kNoStreamPage) {
        d->choice.language = rank == kStreamFirstLanguage ? s.Language : s.SecondLanguage;
        d->Why(FoundInTables(*d, serviceId, rank, *page, *pid));
        return true;
    }
    if (AnnouncesSubtitlePage(d->scan.programs, d->scan.programCount, serviceId, s.Language, s.SecondLanguage))
        d->Why(Format("the tables announce teletext subtitles in %s for the service, but none of type %d (%s), "
                      "which SubtileType %d asks for",
                      WantedLanguages(s).c_str(), s.SubtileType, TeletextTypeWords(s.SubtileType), s.SubtileType));
    else
        d->Why(Format("the tables announce no teletext subtitles (type 2 or 5) in %s for the service",
                      WantedLanguages(s).c_str()));
    return false;
}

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

std::string FoundInList(const SettingsRecord& settings, const ListLine& line, ChannelLineMatch match, int rank)
{
    std::string reason = Format("its line \"%x %x %x %s\" is the service's ", line.serviceId, line.second, line.third,
                                line.language);
    reason += match == kServiceLine ? "in any language (ExternalSearchMode 1)" : "for " + LanguageRank(rank, settings);
    if (line.second == 0)
        reason += "; PID 0 keeps the teletext PID enigma reports";
    if (line.third == 0)
        reason += "; page 0 says to show no teletext page for the service";
    return reason;
}

// SearchChannelList: the service's line for the first language, then for the second.
bool SearchChannelList(Decision* d, int serviceId, int* page, int* pid)
{
    const SettingsRecord& s = d->settings;
    const std::string rule = s.UseExternalChannels == kChannelListOverride
                                 ? "the channel list comes before the tables (UseExternalChannels 2): "
                                 : "the channel list comes after the tables (UseExternalChannels 1): ";
    if (d->channelsPath.empty()) {
        d->Why(rule + "no channel list given (--channels)");
        return false;
    }
    ListLine line;
    const bool serviceOnly = s.ExternalSearchMode != 0;
    int rank = 1;
    ChannelLineMatch match = FindLineInFile(d->channelsPath, serviceId, s.Language, serviceOnly, &line);
    if (match == kNoChannelLine) {
        rank = 2;
        match = FindLineInFile(d->channelsPath, serviceId, s.SecondLanguage, serviceOnly, &line);
    }
    if (match == kNoChannelLine) {
        d->Why(rule + Format("no line for service %x", serviceId) +
               (serviceOnly ? "" : " in " + WantedLanguages(s)));
        return false;
    }
    d->Why(rule + FoundInList(s, line, match, rank));
    d->choice.language = line.language;
    if (line.second != 0)
        *pid = line.second;
    if (line.third != 0)
        *page = line.third;
    return true;
}

}  // namespace

void ChooseTeletext(Decision* d, int* page, int* pid, bool* spokenFor)
{
    const SettingsRecord& s = d->settings;
    const int serviceId = TeletextServiceId(d, *pid);
    d->choice.serviceId = serviceId;
    *spokenFor = AnnouncesSubtitlePage(d->scan.programs, d->scan.programCount, serviceId, s.Language,
                                       s.SecondLanguage);
    // Even a line with page 0 speaks for the service: it says to show nothing.
    if (s.UseExternalChannels == kChannelListOverride && SearchChannelList(d, serviceId, page, pid)) {
        *spokenFor = true;
        return;
    }
    if (ChooseFromTables(d, serviceId, page, pid))
        return;
    if (s.UseExternalChannels == kChannelListFallback) {
        if (SearchChannelList(d, serviceId, page, pid))
            *spokenFor = true;
    } else if (s.UseExternalChannels != kChannelListOverride) {
        d->Why(Format("the channel list is not read (UseExternalChannels %d)", s.UseExternalChannels));
    }
}
