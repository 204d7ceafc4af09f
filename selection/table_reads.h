// The table scan's reads from the demultiplexer: the section filter of one table, and the PMTs
// of a PAT read together on several descriptors within one time-out for all of them (a
// multiplex, or a recording of part of one, may list programs whose PMTs never come).
#pragma once
#include <cstdint>
#include <vector>

#include "selection/table_parse.h"

// Descriptors open at once: a receiver's section filters are few and enigma needs its own.
const int kParallelPmtReads = 8;
// A PMT repeats at least every half second on air; after this long without it, a filter gives
// its place to a program not tried yet, and gets it back when time is left.
const int kPmtFairShareMs = 1000;

// Any table id extension (a PAT's transport stream id).
const int kAnyTableIdExtension = -1;
// A one-shot filter with CRC check on one PID for the table id and, unless it is
// kAnyTableIdExtension, the table id extension (a PMT's program number: several programs may
// send their PMTs on one PID). 0, or -1 with errno.
int SetTableFilter(int fd, int pid, uint8_t tableId, int tableIdExtension, uint32_t timeoutMs);
void StopAndClose(int fd);

struct ProgramMapRead {
    ProgramMapLocation location;
    std::vector<uint8_t> section;  // empty when none came in time
    bool filterRefused = false;
};

// Reads every PMT of `programs`, asked for in that order, all within `timeoutMs`.
// With `logFailures`, logs each refused filter and each PMT that did not come as the table
// scan's failures. False when the device could not be opened with nothing else open: what
// was read so far is kept in `reads`.
bool ReadProgramMaps(const std::vector<ProgramMapLocation>& programs, uint32_t timeoutMs, bool logFailures,
                     std::vector<ProgramMapRead>* reads);
