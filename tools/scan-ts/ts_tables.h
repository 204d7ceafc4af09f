// The PAT and PMT sections of a transport stream file: the PAT as it last changed, the PMT of
// each program it lists, and which PIDs carry packets at all.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "selection/table_parse.h"

// The current sections of one table in a file, kept as the table last changed.
struct TableSection {
    std::vector<uint8_t> section;  // empty: none in the file
    int changes = 0;               // times the table changed after its first section
};

struct ProgramTable {
    ProgramMapLocation location;
    TableSection pmt;
};

struct TsTables {
    TableSection pat;
    std::vector<ProgramTable> programs;  // in PAT order
    std::vector<uint32_t> packetsOnPid;  // by PID, 0x0000-0x1FFF
};

// False with a reason when the file cannot be read or has no PAT.
bool ReadTsTables(const std::string& path, TsTables* tables, std::string* error);

// version_number of a section with the long header.
int SectionVersion(const std::vector<uint8_t>& section);
