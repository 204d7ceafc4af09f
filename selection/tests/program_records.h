// Program records for the choice tests: one program's teletext entries as the table scan files them.
#pragma once
#include <vector>

#include "selection/table_parse.h"

inline ProgramRecord Record(int pid, int programNumber, std::vector<TeletextEntry> entries)
{
    ProgramRecord record = {};
    record.pid = pid;
    record.programNumber = programNumber;
    record.entryCount = int(entries.size());
    for (size_t k = 0; k < entries.size(); k++)
        record.entries[k] = entries[k];
    return record;
}
