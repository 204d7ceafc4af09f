// The choice of the subtitle page and language for the current service: the table scan's
// teletext entries for the first and second language, and the channel list file as override
// or fallback.
#include "selection/page_selection.h"

#include <cstring>

#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/log.h"
#include "selection/list_file.h"
#include "selection/stream_choice.h"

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

enum { kNoMatch = 0, kChannelList = 3 };

// The channel list file for the first, then the second language.
bool SearchChannelList(TezoApp& app, int serviceId, int* page, int* pid)
{
    if (app.SearchChannels(serviceId, pid, page, &app.subtitleLanguage, Settings.Language) == 0 &&
        app.SearchChannels(serviceId, pid, page, &app.subtitleLanguage, Settings.SecondLanguage) == 0)
        return false;
    LogPrintf("TezoApp: Fallback success! Found info in Tezo.channels\n");
    app.pageSpokenFor = true;  // even a line with page 0: it says to show nothing
    return true;
}

// A played-back recording reports no service id: the scan record carrying enigma's teletext
// PID tells which program it is.
int PlaybackServiceId(const TezoApp& app, int serviceId, int pid)
{
    LogPrintf("TezoApp: In file mode searching...\n");
    return ProgramOfTeletextPid(app.programs, app.programCount, pid, serviceId);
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

int TezoApp::SearchChannels(int service, int* pid, int* page, const char** language, const char* wantedLanguage)
{
    FILE* file = OpenListFile(TEZO_CHANNELS_PATH);
    if (file == nullptr) {
        LogPrintf("TezoApp: WARNING...no external file.");
        return 0;
    }
    LogPrintf("TezoApp::Scan through Tezo.channels Language: %s\n", wantedLanguage);
    ListLine line;
    const ChannelLineMatch found =
        FindChannelLine(file, service, wantedLanguage, Settings.ExternalSearchMode != 0, &line);
    fclose(file);
    if (found == kNoChannelLine) {
        LogPrintf("TezoApp::Nothing found in Tezo.channels\n");
        return 0;
    }
    memcpy(channelLanguage, line.language, sizeof channelLanguage);
    *language = channelLanguage;
    if (line.second != 0)
        *pid = line.second;
    if (line.third != 0)
        *page = line.third;
    if (found == kServiceLine)
        LogPrintf("TezoApp: SID Only MATCH: SID: %x, PID: %x, PAGE:%x\n", service, line.second, line.third);
    else
        LogPrintf("TezoApp: LANG+SID MATCH: SID: %x, PID: %x, PAGE:%x, LANG:%s\n", service, line.second,
                  line.third, channelLanguage);
    return found;
}

int TezoApp::SelectSubtitle(int service, int* page, int* pid)
{
    if ((service == -1 || service == 0) && mode == 2 && *pid != -1)
        service = PlaybackServiceId(*this, service, *pid);
    pageSpokenFor = AnnouncesSubtitlePage(programs, programCount, service, Settings.Language, Settings.SecondLanguage);
    if (Settings.UseExternalChannels == 2) {
        LogPrintf("TezoApp: Tezo.channels is Enabled as OVERRIDE solution.\n");
        if (SearchChannelList(*this, service, page, pid))
            return kChannelList;
    }
    LogPrintf("TezoApp: Search for subtitles in stream info...\n");
    const StreamChoice found = ChooseStreamPage(programs, programCount, service, Settings.Language,
                                                Settings.SecondLanguage, Settings.SubtileType, page, pid);
    if (found != kNoStreamPage) {
        subtitleLanguage = found == kStreamFirstLanguage ? Settings.Language : Settings.SecondLanguage;
        LogPrintf("TezoApp: Match Language...found a subtitle [page: %x, pid: %d(%x)]\n", *page, *pid, *pid);
        return found;
    }
    if (Settings.UseExternalChannels == 1) {
        LogPrintf("TezoApp: Tezo.channels is Enabled as FALLBACK solution.\n");
        if (SearchChannelList(*this, service, page, pid))
            return kChannelList;
    }
    LogPrintf("TezoApp: No subs available...zzzzzz....zzz..\n");
    return kNoMatch;
}
