// The worker's table scan records for one service, from the PMTs of a file.
#include "tools/scan-ts/scan_records.h"

#include <algorithm>

namespace {

bool ListsService(const TsTables& tables, int serviceId)
{
    for (const ProgramTable& program : tables.programs)
        if (program.location.programNumber == serviceId)
            return true;
    return false;
}

}  // namespace

void ScanAsWorker(const TsTables& tables, int serviceId, ScanRecords* scan)
{
    scan->programCount = 0;
    scan->subtitleStreamCount = 0;
    const bool listed = ListsService(tables, serviceId);
    for (const ProgramTable& program : tables.programs) {
        const std::vector<uint8_t>& pmt = program.pmt.section;
        if (pmt.empty() || (listed && program.location.programNumber != serviceId))
            continue;
        // One read of at most this many bytes per section, as the worker's.
        ParseProgramMap(pmt.data(), std::min(pmt.size(), kSectionBufferSize), scan->programs, &scan->programCount,
                        scan->subtitleStreams, &scan->subtitleStreamCount);
    }
}
