// The records the worker's table scan would hold for a service, made from a file's tables.
#pragma once

#include "selection/table_parse.h"
#include "tools/scan-ts/ts_tables.h"

struct ScanRecords {
    ProgramRecord programs[kMaxPrograms];
    int programCount = 0;
    SubtitleStreamRecord subtitleStreams[kMaxSubtitleStreams];
    int subtitleStreamCount = 0;
};

// As the worker reads them: the service's PMT alone when the PAT lists the service, else every
// program's (a played-back recording reports no service).
void ScanAsWorker(const TsTables& tables, int serviceId, ScanRecords* scan);
