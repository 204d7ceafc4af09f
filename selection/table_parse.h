// Parsers of the PAT and of the PMT's teletext and subtitling descriptors, on one section as
// read from the demultiplexer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A read of one section never asks for more.
const size_t kSectionBufferSize = 1024;

const int kMaxPrograms = 32;
const int kMaxTeletextEntries = 16;

// Table scan results: one record per program and teletext stream found.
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

const int kMaxSubtitleStreams = 32;
const int kMaxSubtitlingEntries = 16;

// Table scan results for DVB bitmap subtitles: one record per program and stream found.
struct SubtitlingEntry {
    char language[4];
    int type;  // subtitling type: 0x10-0x14 normal, 0x20-0x24 for the hard of hearing
    int compositionPage;
    int ancillaryPage;
};

struct SubtitleStreamRecord {
    int pid;
    int programNumber;
    int entryCount;
    SubtitlingEntry entries[kMaxSubtitlingEntries];
};

struct ProgramMapLocation {
    int programNumber;
    int pid;
};

// The programs of a PAT in table order, without the network PID entry (program 0).
// `length` is the number of bytes read; nothing past it or past the section is read.
std::vector<ProgramMapLocation> ParseProgramAssociation(const uint8_t* pat, size_t length);

// Adds one record to `programs` for every teletext stream of the PMT that this program has no
// record of yet (a stream shared by programs serves each with its own pages). At most
// kMaxPrograms records and kMaxTeletextEntries entries each are kept.
// With `subtitleStreams`, the same there for every DVB subtitle stream; at most
// kMaxSubtitleStreams records and kMaxSubtitlingEntries entries each.
void ParseProgramMap(const uint8_t* pmt, size_t length, ProgramRecord* programs, int* programCount,
                     SubtitleStreamRecord* subtitleStreams = nullptr, int* subtitleStreamCount = nullptr);
