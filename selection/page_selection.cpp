// The choice of the subtitle page and language for the current service: the table scan's
// teletext entries for the first and second language, and the channel list file as override
// or fallback.
#include "selection/page_selection.h"

#include <cstring>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/log.h"
#include "selection/list_file.h"

namespace {

struct Synonyms {
    const char* wanted;
    const char* candidates[3];
};

// Tested in this order; one way only, so a wanted "deu" accepts nothing but "deu".
const Synonyms kSynonyms[] = {
    {"esl", {"esl", "esp", "spa"}},
    {"ger", {"ger", "deu", nullptr}},
    {"fre", {"fre", "fra", nullptr}},
};

bool SameCode(const char* a, const char* b)
{
    return strncmp(a, b, 4) == 0;
}

enum { kNoMatch = 0, kStreamFirstLanguage = 1, kStreamSecondLanguage = 2, kChannelList = 3 };

// The channel list file for the first, then the second language.
bool SearchChannelList(TezoApp& app, int serviceId, int* page, int* pid)
{
    if (app.SearchChannels(serviceId, pid, page, &app.subtitleLanguage, Settings.Language) == 0 &&
        app.SearchChannels(serviceId, pid, page, &app.subtitleLanguage, Settings.SecondLanguage) == 0)
        return false;
    LogPrintf("TezoApp: Fallback success! Found info in Tezo.channels\n");
    return true;
}

// One pass over the scan records for a language, in scan order.
bool SearchStream(TezoApp& app, int serviceId, const char* language, int* page, int* pid)
{
    for (int r = 0; r < app.programCount; r++) {
        const ProgramRecord& record = app.programs[r];
        if (record.programNumber != serviceId)
            continue;
        for (int e = 0; e < record.entryCount; e++) {
            const TeletextEntry& entry = record.entries[e];
            if (entry.type != Settings.SubtileType || !LanguageMatches(entry.language, language))
                continue;
            *page = entry.page;
            *pid = record.pid;
            app.subtitleLanguage = language;
            LogPrintf("TezoApp: Match Language...found a subtitle [page: %x, pid: %d(%x)]\n", *page, *pid, *pid);
            return true;
        }
    }
    return false;
}

// A played-back recording reports no service id: the scan record carrying enigma's teletext
// PID tells which program it is.
int PlaybackServiceId(const TezoApp& app, int serviceId, int pid)
{
    LogPrintf("TezoApp: In file mode searching...\n");
    for (int r = 0; r < app.programCount; r++)
        if (app.programs[r].pid == pid)
            return app.programs[r].programNumber;
    return serviceId;
}

}  // namespace

bool LanguageMatches(const char* candidate, const char* wanted)
{
    if (wanted[0] == '\0')
        return false;
    for (const Synonyms& synonyms : kSynonyms) {
        if (!SameCode(wanted, synonyms.wanted))
            continue;
        for (const char* accepted : synonyms.candidates)
            if (accepted != nullptr && SameCode(candidate, accepted))
                return true;
        return false;
    }
    return SameCode(candidate, wanted);
}

int TezoApp::SearchChannels(int serviceId, int* pid, int* page, const char** language, const char* wantedLanguage)
{
    FILE* file = OpenListFile(TEZO_CHANNELS_PATH);
    if (file == nullptr) {
        LogPrintf("TezoApp: WARNING...no external file.");
        return 0;
    }
    LogPrintf("TezoApp::Scan through Tezo.channels Language: %s\n", wantedLanguage);
    char buffer[kListLineSize];
    while (fgets(buffer, sizeof buffer, file) != nullptr) {
        ListLine line;
        if (!ParseListLine(buffer, &line))
            continue;
        memcpy(channelLanguage, line.language, sizeof channelLanguage);
        if (line.serviceId != serviceId)
            continue;
        const bool bySidOnly = Settings.ExternalSearchMode != 0;
        if (!bySidOnly && !LanguageMatches(channelLanguage, wantedLanguage))
            continue;
        fclose(file);
        *language = channelLanguage;
        if (line.second != 0)
            *pid = line.second;
        if (line.third != 0)
            *page = line.third;
        if (bySidOnly) {
            LogPrintf("TezoApp: SID Only MATCH: SID: %x, PID: %x, PAGE:%x\n", serviceId, line.second, line.third);
            return 1;
        }
        LogPrintf("TezoApp: LANG+SID MATCH: SID: %x, PID: %x, PAGE:%x, LANG:%s\n", serviceId, line.second,
                  line.third, channelLanguage);
        return 2;
    }
    fclose(file);
    LogPrintf("TezoApp::Nothing found in Tezo.channels\n");
    return 0;
}

int TezoApp::SelectSubtitle(int serviceId, int* page, int* pid)
{
    if ((serviceId == -1 || serviceId == 0) && mode == 2 && *pid != -1)
        serviceId = PlaybackServiceId(*this, serviceId, *pid);
    if (Settings.UseExternalChannels == 2) {
        LogPrintf("TezoApp: Tezo.channels is Enabled as OVERRIDE solution.\n");
        if (SearchChannelList(*this, serviceId, page, pid))
            return kChannelList;
    }
    LogPrintf("TezoApp: Search for subtitles in stream info...\n");
    if (SearchStream(*this, serviceId, Settings.Language, page, pid))
        return kStreamFirstLanguage;
    if (SearchStream(*this, serviceId, Settings.SecondLanguage, page, pid))
        return kStreamSecondLanguage;
    if (Settings.UseExternalChannels == 1) {
        LogPrintf("TezoApp: Tezo.channels is Enabled as FALLBACK solution.\n");
        if (SearchChannelList(*this, serviceId, page, pid))
            return kChannelList;
    }
    LogPrintf("TezoApp: No subs available...zzzzzz....zzz..\n");
    return kNoMatch;
}
