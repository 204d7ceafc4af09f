// The DVB subtitle step of the worker's decision as TezoApp::SelectDvbSubtitle takes it, and
// why: the language, and the kind of subtitles SubtileType asks for or the other kind.
#include <cstring>

#include "daemon/enigma_status.h"
#include "selection/page_selection.h"
#include "tools/scan-ts/choice_steps.h"
#include "tools/scan-ts/choice_words.h"

namespace {

// The entry of the chosen subtitle service, for its type and code.
const SubtitlingEntry* EntryOf(const ScanRecords& scan, int serviceId, const DvbSubtitleChoice& dvb)
{
    // Returns the first entry on the chosen PID of program serviceId with the same composition and
    // ancillary pages and a language LanguageMatches accepts. The language need not be byte-equal.
    // Returns nullptr when no entry fits.
    for (int r = 0; r < scan.subtitleStreamCount; r++) {
        const SubtitleStreamRecord& record = scan.subtitleStreams[r];
        // The program and PID test sits in the loop condition, so records of another program or
        // PID run no entries.
        for (int e = 0; record.programNumber == serviceId && record.pid == dvb.pid && e < record.entryCount; e++) {
            const SubtitlingEntry& entry = record.entries[e];
            if (entry.compositionPage == dvb.compositionPage && entry.ancillaryPage == dvb.ancillaryPage &&
                LanguageMatches(entry.language, dvb.language))
                return &entry;
        }
    }
    return nullptr;
}

// SubtileType 5 asks for the hard of hearing kind, and any other value asks for normal subtitles.
// The words say whether the entry's type is that kind or the worker fell back to the other one.
std::string KindReason(const SettingsRecord& settings, int type, const char* language)
{
    const bool hardOfHearing = settings.SubtileType == kHearingImpairedSubtileType;
    if (IsSubtitlingKind(type, hardOfHearing))
        return Format(", the kind SubtileType %d asks for", settings.SubtileType);
    return Format("; %s has no %s, which SubtileType %d asks for, so the worker takes the other kind", language,
                  WantedSubtitlingWords(settings.SubtileType), settings.SubtileType);
}

std::string ChosenReason(const Decision& d, int serviceId, int rank, const DvbSubtitleChoice& dvb)
{
    const std::string where =
        Format("on PID %s in %s", Numbered(dvb.pid).c_str(), LanguageRank(rank, d.settings).c_str());
    const SubtitlingEntry* entry = EntryOf(d.scan, serviceId, dvb);
    if (entry == nullptr)
        return Format("%s %s", dvb.language, where.c_str());
    std::string reason =
        Format("%s %s (type 0x%02x) %s", entry->language, SubtitlingTypeWords(entry->type), entry->type, where.c_str());
    // The codes differ when LanguageMatches accepted the entry's code for the chosen one.
    if (strcmp(entry->language, dvb.language) != 0)
        reason += Format(", which takes the code %s as well", entry->language);
    reason += KindReason(d.settings, entry->type, dvb.language);
    if (rank == kDvbSecondLanguage)
        reason += Format("; the first language (Language %s) has none", d.settings.Language);
    return reason;
}

}  // namespace

bool FindDvb(const Decision& d, DvbSubtitleChoice* dvb, std::string* reason)
{
    const SettingsRecord& s = d.settings;
    // The program is found by DvbProgramOf, with a flag set in playback mode. ChooseDvbSubtitle
    // then ranks the streams by Language, then SecondLanguage, and SubtileType.
    const int serviceId = DvbProgramOf(d.scan.subtitleStreams, d.scan.subtitleStreamCount, d.report.serviceId,
                                       d.report.mode == kModePlayback);
    const int rank = ChooseDvbSubtitle(d.scan.subtitleStreams, d.scan.subtitleStreamCount, serviceId, s.Language,
                                       s.SecondLanguage, s.SubtileType, dvb);
    if (rank == kNoDvbSubtitle) {
        *reason = Format("the service has no DVB subtitles in %s", WantedLanguages(s).c_str());
        return false;
    }
    *reason = ChosenReason(d, serviceId, rank, *dvb);
    return true;
}
