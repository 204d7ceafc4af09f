// Writes the DVB subtitle service as a transport stream.
#include "tools/dvbsubgen/stream.h"

namespace dvbsubgen {

bool WriteSubtitleStream(FILE* out, const SubtitleService& service, const std::vector<TimedSet>& sets)
{
    ttxgen::TsWriter writer(out);
    const Bytes pat = ttxgen::MakeProgramAssociation({{service.number, service.pmtPid}});
    const ttxgen::ElementaryStream stream = {0x06, service.pid, ttxgen::MakeSubtitlingDescriptor(service.entries)};
    const Bytes pmt = ttxgen::MakeProgramMap(service.number, {stream});
    for (const TimedSet& set : sets) {
        writer.WriteSection(0, pat);
        writer.WriteSection(service.pmtPid, pmt);
        writer.WritePes(service.pid, SubtitlePes(set.segments, set.pts));
    }
    return writer.ok();
}

}  // namespace dvbsubgen
