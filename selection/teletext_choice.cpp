// The teletext page choice: the program, the channel list's turn, and the page it leads to.
#include "selection/teletext_choice.h"

#include "selection/stream_choice.h"

namespace {

bool TablesGivePage(const TeletextQuery& q, int serviceId)
{
    int page = -1;
    int pid = -1;
    return ChooseStreamPage(q.programs, q.programCount, serviceId, q.language, q.secondLanguage, q.subtileType, &page,
                            &pid) != kNoStreamPage;
}

TeletextChoice FromLine(TeletextChoice choice, const ListLine& line)
{
    choice.source = kChannelListLine;
    choice.spokenFor = true;
    if (line.second != 0)
        choice.pid = line.second;
    if (line.third != 0)
        choice.page = line.third;
    return choice;
}

}  // namespace

TeletextPlan PlanTeletextChoice(const TeletextQuery& q)
{
    TeletextPlan plan = {q.serviceId, false, kChannelListNotRead};
    if ((q.serviceId == -1 || q.serviceId == 0) && q.playback && q.teletextPid != -1) {
        plan.programFromPid = true;
        plan.serviceId = ProgramOfTeletextPid(q.programs, q.programCount, q.teletextPid, q.serviceId);
    }
    if (q.useExternalChannels == kChannelListOverride)
        plan.channelListTurn = kChannelListBeforeTables;
    else if (q.useExternalChannels == kChannelListFallback && !TablesGivePage(q, plan.serviceId))
        plan.channelListTurn = kChannelListAfterTables;
    return plan;
}

TeletextChoice ChooseTeletextPage(const TeletextQuery& q)
{
    const TeletextPlan plan = PlanTeletextChoice(q);
    TeletextChoice choice = {
        plan, kNoTeletextPage, -1, q.teletextPid,
        AnnouncesSubtitlePage(q.programs, q.programCount, plan.serviceId, q.language, q.secondLanguage)};
    // Read before the tables, or after them because they gave no page: either way the line decides.
    if (plan.channelListTurn != kChannelListNotRead && q.channelList.match != kNoChannelLine)
        return FromLine(choice, q.channelList.line);
    const StreamChoice found = ChooseStreamPage(q.programs, q.programCount, plan.serviceId, q.language,
                                                q.secondLanguage, q.subtileType, &choice.page, &choice.pid);
    if (found != kNoStreamPage)
        choice.source = found == kStreamFirstLanguage ? kTablesFirstLanguage : kTablesSecondLanguage;
    return choice;
}
