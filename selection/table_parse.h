// Parsers of the PAT and of the PMT's teletext descriptors, on one section as read from the
// demultiplexer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A read of one section never asks for more.
const size_t kSectionBufferSize = 1024;

const int kMaxPrograms = 32;
const int kMaxTeletextEntries = 16;

// Table scan results: one record per teletext stream found.
struct TeletextEntry {
    char language[4];
    int type;
    int page;
};

struct ProgramRecord {
    int pid;
    int programNumber;
    int entryCount;
    TeletextEntry entries[kMaxTeletextEntries];
};

struct ProgramMapLocation {
    int programNumber;
    int pid;
};

// The programs of a PAT in table order, without the network PID entry (program 0).
// `length` is the number of bytes read; nothing past it or past the section is read.
std::vector<ProgramMapLocation> ParseProgramAssociation(const uint8_t* pat, size_t length);

// Adds one record to `programs` for every teletext stream of the PMT whose PID is not there
// yet. At most kMaxPrograms records and kMaxTeletextEntries entries each are kept.
void ParseProgramMap(const uint8_t* pmt, size_t length, ProgramRecord* programs, int* programCount);
