// The worker's choice of the subtitle page and language: its inputs gathered, the channel list
// file searched in its turn, the choice (ChooseTeletextPage) logged and kept; and the language
// comparison every choice uses.
#include "selection/page_selection.h"

#include <cstring>

#include "daemon/enigma_status.h"
#include "daemon/settings.h"
#include "daemon/tezo_app.h"
#include "platform/log.h"
#include "selection/list_file.h"
#include "selection/teletext_choice.h"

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

// The channel list's line for the service, for the first language, then the second, as
// SearchChannels finds and logs it: given 0 to keep, the PID and the page come back as the line
// has them.
ChannelListAnswer SearchChannelList(TezoApp& app, int serviceId)
{
    for (const char* wanted : {Settings.Language, Settings.SecondLanguage}) {
        ChannelListAnswer answer = {kNoChannelLine, {serviceId, 0, 0, {}}};
        const char* language = nullptr;
        answer.match =
            ChannelLineMatch(app.SearchChannels(serviceId, &answer.line.second, &answer.line.third, &language, wanted));
        if (answer.match != kNoChannelLine) {
            memcpy(answer.line.language, app.channelLanguage, sizeof answer.line.language);
            return answer;
        }
    }
    return {kNoChannelLine, {}};
}

TeletextQuery QueryOf(const TezoApp& app, int serviceId, int pid)
{
    return {app.programs,
            app.programCount,
            serviceId,
            pid,
            app.mode == kModePlayback,
            Settings.Language,
            Settings.SecondLanguage,
            Settings.SubtileType,
            Settings.UseExternalChannels,
            {kNoChannelLine, {}}};
}

// The list is read, and its search logged, in its turn: before the tables' entries are searched,
// or after that search gave no page.
void ReadChannelListInTurn(TezoApp& app, const TeletextPlan& plan, TeletextQuery* query)
{
    if (plan.channelListTurn == kChannelListBeforeTables) {
        LogPrintf("TezoApp: Tezo.channels is Enabled as OVERRIDE solution.\n");
        query->channelList = SearchChannelList(app, plan.serviceId);
    }
    if (query->channelList.match == kNoChannelLine)
        LogPrintf("TezoApp: Search for subtitles in stream info...\n");
    if (plan.channelListTurn == kChannelListAfterTables) {
        LogPrintf("TezoApp: Tezo.channels is Enabled as FALLBACK solution.\n");
        query->channelList = SearchChannelList(app, plan.serviceId);
    }
}

void LogChoice(const TeletextChoice& choice)
{
    if (choice.source == kChannelListLine)
        LogPrintf("TezoApp: Fallback success! Found info in Tezo.channels\n");
    else if (choice.source == kNoTeletextPage)
        LogPrintf("TezoApp: No subs available...zzzzzz....zzz..\n");
    else
        LogPrintf("TezoApp: Match Language...found a subtitle [page: %x, pid: %d(%x)]\n", choice.page, choice.pid,
                  choice.pid);
}

// Without a page the caller's page stays as it was; without a choice, the language too.
void KeepChoice(TezoApp& app, const TeletextChoice& choice, int* page, int* pid)
{
    app.pageSpokenFor = choice.spokenFor;
    if (choice.source == kNoTeletextPage)
        return;
    app.subtitleLanguage = choice.source == kTablesFirstLanguage    ? Settings.Language
                           : choice.source == kTablesSecondLanguage ? Settings.SecondLanguage
                                                                    : app.channelLanguage;
    if (choice.page != -1)
        *page = choice.page;
    *pid = choice.pid;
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
        LogPrintf("TezoApp: LANG+SID MATCH: SID: %x, PID: %x, PAGE:%x, LANG:%s\n", service, line.second, line.third,
                  channelLanguage);
    return found;
}

int TezoApp::SelectSubtitle(int service, int* page, int* pid)
{
    TeletextQuery query = QueryOf(*this, service, *pid);
    const TeletextPlan plan = PlanTeletextChoice(query);
    if (plan.programFromPid)
        LogPrintf("TezoApp: In file mode searching...\n");
    ReadChannelListInTurn(*this, plan, &query);
    const TeletextChoice choice = ChooseTeletextPage(query);
    LogChoice(choice);
    KeepChoice(*this, choice, page, pid);
    return choice.source;
}
