// PAT and PMT parsing for the table scan (ISO/IEC 13818-1 2.4.4; teletext descriptor of
// EN 300 468 6.2.43). Every offset is checked against the bytes read and the section length,
// whatever the lengths inside the section claim.
#include "selection/table_parse.h"

#include "platform/log.h"

namespace {

const uint8_t kPrivateDataStreamType = 0x06;
const uint8_t kTeletextDescriptorTag = 0x56;
const int kTeletextEntrySize = 5;

int Field12(const uint8_t* at)
{
    return (at[0] & 0x0F) << 8 | at[1];
}

// The bytes that belong to the section: its declared length, cut to what was read.
size_t SectionLimit(const uint8_t* section, size_t length)
{
    if (length < 3)
        return 0;
    const size_t declared = 3 + size_t(Field12(section + 1));
    return declared < length ? declared : length;
}

bool HasRecord(const ProgramRecord* programs, int programCount, int pid)
{
    for (int r = 0; r < programCount; r++)
        if (programs[r].pid == pid)
            return true;
    return false;
}

// EN 300 468 6.2.43: three language bytes, type (5 bits) and magazine (3 bits), page (BCD).
void ReadTeletextEntry(const uint8_t* at, TeletextEntry* entry)
{
    for (int c = 0; c < 3; c++)
        entry->language[c] = char(at[c] | 0x20);
    entry->language[3] = '\0';
    entry->type = at[3] >> 3;
    entry->page = (at[3] & 0x07) << 8 | at[4];
    // Magazine 0 on the air is magazine 8.
    if (entry->page <= 0xFF) {
        LogPrintf("TezoApp: WARNING...Strange page=0x%x, adding 0x800!\n", entry->page);
        entry->page += 0x800;
    }
}

// The descriptor at `at` (tag, length, body) whose body holds `available` bytes of the buffer.
void ReadTeletextDescriptor(const uint8_t* at, size_t available, int pid, int programNumber, ProgramRecord* record)
{
    size_t count = at[1] / kTeletextEntrySize;
    if (count > available / kTeletextEntrySize)
        count = available / kTeletextEntrySize;
    if (count > size_t(kMaxTeletextEntries))
        count = kMaxTeletextEntries;
    record->pid = pid;
    record->programNumber = programNumber;
    record->entryCount = int(count);
    for (size_t k = 0; k < count; k++)
        ReadTeletextEntry(at + 2 + k * kTeletextEntrySize, &record->entries[k]);
}

// The descriptor loop of one elementary stream, [begin, end) within the section.
void ReadStreamDescriptors(const uint8_t* pmt, size_t begin, size_t end, int pid, int programNumber,
                           ProgramRecord* programs, int* programCount)
{
    for (size_t d = begin; d + 2 <= end; d += 2 + pmt[d + 1]) {
        if (pmt[d] != kTeletextDescriptorTag || HasRecord(programs, *programCount, pid))
            continue;
        if (*programCount >= kMaxPrograms)
            return;
        ReadTeletextDescriptor(pmt + d, end - (d + 2), pid, programNumber, &programs[*programCount]);
        ++*programCount;
    }
}

}  // namespace

std::vector<ProgramMapLocation> ParseProgramAssociation(const uint8_t* pat, size_t length)
{
    std::vector<ProgramMapLocation> programs;
    const size_t limit = SectionLimit(pat, length);
    if (limit == 0)
        return programs;
    const int sectionLength = Field12(pat + 1);
    // Four-byte entries from offset 8 up to the CRC.
    for (size_t e = 8; int(e) < sectionLength - 1 && e + 4 <= limit; e += 4) {
        const int programNumber = pat[e] << 8 | pat[e + 1];
        if (programNumber != 0)
            programs.push_back({programNumber, (pat[e + 2] << 8 | pat[e + 3]) & 0x1FFF});
    }
    return programs;
}

void ParseProgramMap(const uint8_t* pmt, size_t length, ProgramRecord* programs, int* programCount)
{
    const size_t limit = SectionLimit(pmt, length);
    if (limit < 12)
        return;
    const int sectionLength = Field12(pmt + 1);
    const int programNumber = pmt[3] << 8 | pmt[4];
    // Entries of stream_type, PID and ES_info_length up to the CRC; a stream's descriptors may
    // not run past its ES_info_length nor past the section.
    for (size_t i = 12 + size_t(Field12(pmt + 10)); int(i) < sectionLength - 7 && i + 5 <= limit;
         i += 5 + size_t(Field12(pmt + i + 3))) {
        if (pmt[i] != kPrivateDataStreamType)
            continue;
        const int pid = (pmt[i + 1] & 0x1F) << 8 | pmt[i + 2];
        size_t end = i + 5 + size_t(Field12(pmt + i + 3));
        if (end > limit)
            end = limit;
        ReadStreamDescriptors(pmt, i + 5, end, pid, programNumber, programs, programCount);
    }
}
