// The choice of a DVB subtitle service by language and subtitling type, and the worker's use of
// it with the settings.
#include "selection/dvb_selection.h"

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/log.h"
#include "selection/page_selection.h"

namespace {

const int kHearingImpairedSubtileType = 5;

// Records of other programs are skipped. Records and their entries are read in scan order, and the
// first entry of the wanted kind and language wins, taking the stream's pid from its record and
// both pages from the entry. When nothing matches, *choice is left untouched.
bool FindEntry(const SubtitleStreamRecord* streams, int streamCount, int serviceId, const char* language,
               bool hardOfHearing, DvbSubtitleChoice* choice)
{
    for (int r = 0; r < streamCount; r++) {
        if (streams[r].programNumber != serviceId)
            continue;
        for (int e = 0; e < streams[r].entryCount; e++) {
            const SubtitlingEntry& entry = streams[r].entries[e];
            if (!IsSubtitlingKind(entry.type, hardOfHearing) || !LanguageMatches(entry.language, language))
                continue;
            *choice = {streams[r].pid, entry.compositionPage, entry.ancillaryPage, language};
            return true;
        }
    }
    return false;
}

bool FindForLanguage(const SubtitleStreamRecord* streams, int streamCount, int serviceId, const char* language,
                     int subtileType, DvbSubtitleChoice* choice)
{
    // Only type 5 puts hard-of-hearing subtitles first; any other value puts normal ones first.
    // Either way the other kind is the fallback, so with type 0 and only a German 0x20 entry, the
    // second FindEntry still returns it.
    const bool hardOfHearing = subtileType == kHearingImpairedSubtileType;
    return FindEntry(streams, streamCount, serviceId, language, hardOfHearing, choice) ||
           FindEntry(streams, streamCount, serviceId, language, !hardOfHearing, choice);
}

}  // namespace

// EN 300 468 table 26: each kind comes for an aspect ratio or display; other types are not
// bitmap subtitles for the viewer.
bool IsSubtitlingKind(int type, bool hardOfHearing)
{
    // With hardOfHearing the range is 0x20 to 0x24, otherwise 0x10 to 0x14; a type such as 0x15 or
    // 0x25 fails both.
    const int first = hardOfHearing ? 0x20 : 0x10;
    return type >= first && type <= first + 4;
}

int ChooseDvbSubtitle(const SubtitleStreamRecord* streams, int streamCount, int serviceId, const char* language,
                      const char* secondLanguage, int subtileType, DvbSubtitleChoice* choice)
{
    // The second language is tried only after both kinds have failed for the first. *choice is
    // written only on a find, and the return value tells which language it was.
    if (FindForLanguage(streams, streamCount, serviceId, language, subtileType, choice))
        return kDvbFirstLanguage;
    if (FindForLanguage(streams, streamCount, serviceId, secondLanguage, subtileType, choice))
        return kDvbSecondLanguage;
    return kNoDvbSubtitle;
}

int DvbProgramOf(const SubtitleStreamRecord* streams, int streamCount, int serviceId, bool playback)
{
    // Only a playback with no service id and at least one record takes streams[0]; the count check
    // keeps an empty table from being read. Any other case keeps the given id.
    if ((serviceId == -1 || serviceId == 0) && playback && streamCount > 0)
        return streams[0].programNumber;
    return serviceId;
}

int TezoApp::FindDvbSubtitle(int service, DvbSubtitleChoice* choice) const
{
    const int program = DvbProgramOf(subtitleStreams, subtitleStreamCount, service, mode == kModePlayback);
    return ChooseDvbSubtitle(subtitleStreams, subtitleStreamCount, program, Settings.Language, Settings.SecondLanguage,
                             Settings.SubtileType, choice);
}

int TezoApp::SelectDvbSubtitle(int service)
{
    // Resetting first leaves pid 0, meaning none chosen, when the search fails; subtitleLanguage
    // then keeps its old value.
    dvbSubtitle = DvbSubtitleChoice{};
    DvbSubtitleChoice choice;
    const int found = FindDvbSubtitle(service, &choice);
    if (found == kNoDvbSubtitle)
        return found;
    dvbSubtitle = choice;
    // The language is the pointer that was passed in, Settings.Language or
    // Settings.SecondLanguage, not a copy of the code.
    subtitleLanguage = choice.language;
    LogPrintf("TezoApp: Match Language...found a DVB subtitle [pid: %d(%x), page: %d]\n", choice.pid, choice.pid,
              choice.compositionPage);
    return found;
}
