// Writes the DVB subtitle service as a transport stream.
#include "tools/dvbsubgen/stream.h"

#include <algorithm>

namespace dvbsubgen {
namespace {

const int64_t kTablePeriod = 45000;  // half a second of 90 kHz

}  // namespace

bool WriteSubtitleStream(FILE* out, const SubtitleService& service, const std::vector<TimedSet>& sets,
                         int64_t endPts)
{
    ttxgen::TsWriter writer(out);
    const Bytes pat = ttxgen::MakeProgramAssociation({{service.number, service.pmtPid}});
    const ttxgen::ElementaryStream stream = {0x06, service.pid, ttxgen::MakeSubtitlingDescriptor(service.entries)};
    const Bytes pmt = ttxgen::MakeProgramMap(service.number, {stream}, {}, service.pcrPid);
    const int64_t end = std::max(endPts, sets.empty() ? 0 : sets.back().pts + 1);
    size_t next = 0;
    for (int64_t tick = 0; tick < end;) {
        writer.WriteSection(0, pat);
        writer.WriteSection(service.pmtPid, pmt);
        writer.WriteClockReference(service.pcrPid, tick);
        for (; next < sets.size() && sets[next].pts <= tick; next++)
            writer.WritePes(service.pid, SubtitlePes(sets[next].segments, sets[next].pts));
        const int64_t period = (tick / kTablePeriod + 1) * kTablePeriod;
        tick = next < sets.size() ? std::min(period, sets[next].pts) : period;
    }
    return writer.ok();
}

}  // namespace dvbsubgen
