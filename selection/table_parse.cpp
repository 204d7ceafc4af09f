// PAT and PMT parsing for the table scan (ISO/IEC 13818-1 2.4.4; teletext and subtitling
// descriptors of EN 300 468 6.2.43 and 6.2.41). Every offset is checked against the bytes read
// and the section length, whatever the lengths inside the section claim.
#include "selection/table_parse.h"

#include "platform/log.h"

namespace {

const uint8_t kPrivateDataStreamType = 0x06;
const uint8_t kTeletextDescriptorTag = 0x56;
const uint8_t kSubtitlingDescriptorTag = 0x59;
const int kTeletextEntrySize = 5;
const int kSubtitlingEntrySize = 8;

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

// Where the descriptors of one PMT are filed.
struct StreamTables {
    ProgramRecord* programs;
    int* programCount;
    SubtitleStreamRecord* subtitleStreams;  // null: subtitling descriptors are not collected
    int* subtitleStreamCount;
};

// Services of one multiplex may share a stream, each with pages of its own: a record is one
// program's view of one stream.
template <typename Record>
bool HasRecord(const Record* records, int count, int pid, int programNumber)
{
    for (int r = 0; r < count; r++)
        if (records[r].pid == pid && records[r].programNumber == programNumber)
            return true;
    return false;
}

// The whole entries of the descriptor at `at` that lie within its length, the `available`
// bytes after its header and the record's limit.
size_t EntryCount(const uint8_t* at, size_t available, size_t entrySize, int limit)
{
    size_t count = at[1] / entrySize;
    if (count > available / entrySize)
        count = available / entrySize;
    if (count > size_t(limit))
        count = size_t(limit);
    return count;
}

// ISO 639-2 code, lower-cased as the settings hold it.
void ReadLanguage(const uint8_t* at, char* language)
{
    for (int c = 0; c < 3; c++)
        language[c] = char(at[c] | 0x20);
    language[3] = '\0';
}

// EN 300 468 6.2.43: three language bytes, type (5 bits) and magazine (3 bits), page (BCD).
void ReadTeletextEntry(const uint8_t* at, TeletextEntry* entry)
{
    ReadLanguage(at, entry->language);
    entry->type = at[3] >> 3;
    entry->page = (at[3] & 0x07) << 8 | at[4];
    // Magazine 0 on the air is magazine 8.
    if (entry->page <= 0xFF) {
        LogPrintf("TezoApp: WARNING...Strange page=0x%x, adding 0x800!\n", entry->page);
        entry->page += 0x800;
    }
}

// EN 300 468 6.2.41: three language bytes, subtitling type, composition and ancillary page id.
void ReadSubtitlingEntry(const uint8_t* at, SubtitlingEntry* entry)
{
    ReadLanguage(at, entry->language);
    entry->type = at[3];
    entry->compositionPage = at[4] << 8 | at[5];
    entry->ancillaryPage = at[6] << 8 | at[7];
}

// A record of either table from the descriptor at `at` (tag, length, body) whose body holds
// `available` bytes of the buffer: as many whole entries as fit all three limits.
template <typename Record, typename Entry>
void FillRecord(Record* record, const uint8_t* at, size_t available, int pid, int programNumber, size_t entrySize,
                void (*readEntry)(const uint8_t*, Entry*))
{
    const int limit = int(sizeof record->entries / sizeof record->entries[0]);
    const size_t count = EntryCount(at, available, entrySize, limit);
    record->pid = pid;
    record->programNumber = programNumber;
    record->entryCount = int(count);
    for (size_t k = 0; k < count; k++)
        readEntry(at + 2 + k * entrySize, &record->entries[k]);
}

void FileTeletextStream(const uint8_t* at, size_t available, int pid, int programNumber, const StreamTables& tables)
{
    int& recordCount = *tables.programCount;
    if (HasRecord(tables.programs, recordCount, pid, programNumber) || recordCount >= kMaxPrograms)
        return;
    FillRecord(&tables.programs[recordCount++], at, available, pid, programNumber, kTeletextEntrySize,
               ReadTeletextEntry);
}

void FileSubtitleStream(const uint8_t* at, size_t available, int pid, int programNumber, const StreamTables& tables)
{
    int& recordCount = *tables.subtitleStreamCount;
    if (HasRecord(tables.subtitleStreams, recordCount, pid, programNumber) || recordCount >= kMaxSubtitleStreams)
        return;
    FillRecord(&tables.subtitleStreams[recordCount++], at, available, pid, programNumber, kSubtitlingEntrySize,
               ReadSubtitlingEntry);
}

// The descriptor loop of one elementary stream, [begin, end) within the section.
void ReadStreamDescriptors(const uint8_t* pmt, size_t begin, size_t end, int pid, int programNumber,
                           const StreamTables& tables)
{
    for (size_t d = begin; d + 2 <= end; d += 2 + pmt[d + 1]) {
        if (pmt[d] == kTeletextDescriptorTag)
            FileTeletextStream(pmt + d, end - (d + 2), pid, programNumber, tables);
        else if (pmt[d] == kSubtitlingDescriptorTag && tables.subtitleStreams != nullptr)
            FileSubtitleStream(pmt + d, end - (d + 2), pid, programNumber, tables);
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

void ParseProgramMap(const uint8_t* pmt, size_t length, ProgramRecord* programs, int* programCount,
                     SubtitleStreamRecord* subtitleStreams, int* subtitleStreamCount)
{
    const StreamTables tables = {programs, programCount, subtitleStreams, subtitleStreamCount};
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
        ReadStreamDescriptors(pmt, i + 5, end, pid, programNumber, tables);
    }
}
