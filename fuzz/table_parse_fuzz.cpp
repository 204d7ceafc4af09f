// The table scan's parsers on one section read from the demultiplexer: at most 1024 bytes,
// held in a buffer of exactly the length read so that any read past it is caught.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "selection/table_parse.h"

int FuzzTableParse(const uint8_t* data, size_t size)
{
    const size_t length = size < kSectionBufferSize ? size : kSectionBufferSize;
    std::vector<uint8_t> section(data, data + length);

    for (const ProgramMapLocation& location : ParseProgramAssociation(section.data(), length)) {
        FUZZ_CHECK(location.programNumber > 0 && location.programNumber <= 0xFFFF);
        FUZZ_CHECK(location.pid >= 0 && location.pid <= 0x1FFF);
    }

    // Twice into the same records, as for a PMT read again: no stream may be added twice.
    ProgramRecord programs[kMaxPrograms];
    SubtitleStreamRecord subtitleStreams[kMaxSubtitleStreams];
    int programCount = 0, subtitleStreamCount = 0;
    ParseProgramMap(section.data(), length, programs, &programCount, subtitleStreams, &subtitleStreamCount);
    const int firstCount = programCount, firstSubtitleCount = subtitleStreamCount;
    ParseProgramMap(section.data(), length, programs, &programCount, subtitleStreams, &subtitleStreamCount);
    FUZZ_CHECK(programCount == firstCount && programCount <= kMaxPrograms);
    FUZZ_CHECK(subtitleStreamCount == firstSubtitleCount && subtitleStreamCount <= kMaxSubtitleStreams);
    for (int r = 0; r < subtitleStreamCount; r++) {
        FUZZ_CHECK(subtitleStreams[r].entryCount >= 0 && subtitleStreams[r].entryCount <= kMaxSubtitlingEntries);
        for (int e = 0; e < subtitleStreams[r].entryCount; e++)
            FUZZ_CHECK(subtitleStreams[r].entries[e].language[3] == '\0');
    }
    for (int r = 0; r < programCount; r++) {
        FUZZ_CHECK(programs[r].entryCount >= 0 && programs[r].entryCount <= kMaxTeletextEntries);
        for (int e = 0; e < programs[r].entryCount; e++) {
            const TeletextEntry& entry = programs[r].entries[e];
            FUZZ_CHECK(entry.language[3] == '\0');
            FUZZ_CHECK(entry.page >= 0x100 && entry.page <= 0x8FF);
        }
    }
    return 0;
}
