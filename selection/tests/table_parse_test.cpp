// The PAT and PMT parsers on hand-made sections: descriptor entries, the limits of the
// records, and lengths that lie about the buffer.
#include "selection/table_parse.h"

#include <gtest/gtest.h>

#include <memory>

#include "tools/ttxgen/transport.h"

namespace {

using namespace ttxgen;
using Bytes = std::vector<uint8_t>;

// Tests ParseProgramMap and ParseProgramAssociation on sections built with the ttxgen helpers.
// ParseAll and ParseBoth copy each section into a heap buffer of exactly its length, so reading
// past the end is caught, and feed the sections in order into shared record arrays. The counts
// carry from one section to the next, as they do when a scan reads successive PMTs. ExpectRecords
// and ExpectSubtitleStreams then compare field by field. The cases cover descriptor entries,
// magazine 0 read as 8, lower-casing, one record per program and PID, limits on records and
// entries, and length fields that claim more than the bytes read, which must still yield only what
// those bytes hold.
struct ExpectedEntry {
    std::string language;
    int type;
    int page;
};

struct ExpectedRecord {
    int pid;
    int programNumber;
    std::vector<ExpectedEntry> entries;
};

// Parses sections one after the other into a records array of exactly kMaxPrograms, each
// section copied into a buffer of exactly its size so a sanitizer sees any read past it.
std::vector<ProgramRecord> ParseAll(const std::vector<Bytes>& sections)
{
    std::unique_ptr<ProgramRecord[]> programs(new ProgramRecord[kMaxPrograms]);
    int count = 0;
    for (const Bytes& section : sections) {
        // An empty section still gets one byte of storage, so the pointer passed refers to real
        // memory; the length passed stays 0.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[section.size() + (section.empty() ? 1 : 0)]);
        std::copy(section.begin(), section.end(), exact.get());
        // count goes in by pointer, so each section appends after the records of the ones before
        // it.
        ParseProgramMap(exact.get(), section.size(), programs.get(), &count);
    }
    return std::vector<ProgramRecord>(programs.get(), programs.get() + count);
}

void ExpectRecords(const std::vector<ProgramRecord>& actual, const std::vector<ExpectedRecord>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t r = 0; r < expected.size(); r++) {
        SCOPED_TRACE("record " + std::to_string(r));
        EXPECT_EQ(actual[r].pid, expected[r].pid);
        EXPECT_EQ(actual[r].programNumber, expected[r].programNumber);
        // An ASSERT, so that a wrong count stops before the entry loop compares more entries than
        // the record was given.
        ASSERT_EQ(actual[r].entryCount, int(expected[r].entries.size()));
        for (size_t k = 0; k < expected[r].entries.size(); k++) {
            EXPECT_STREQ(actual[r].entries[k].language, expected[r].entries[k].language.c_str());
            EXPECT_EQ(actual[r].entries[k].type, expected[r].entries[k].type);
            EXPECT_EQ(actual[r].entries[k].page, expected[r].entries[k].page);
        }
    }
}

Bytes Repeated(size_t count, uint8_t value)
{
    return Bytes(count, value);
}

// Joins descriptors into one descriptor loop, so a test can put other tags around the teletext
// one.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct PmtCase {
    const char* name;
    Bytes programInfo;
    std::vector<ElementaryStream> streams;
    std::vector<ExpectedRecord> expected;
};

TEST(ParseProgramMap, TeletextStreamsOfOnePmt)
{
    const Bytes english888 = MakeTeletextDescriptor({{"eng", 2, 0x888}});
    // 51 entries of 5 bytes fill 255 bytes, the most a one-byte descriptor length can hold; the
    // parser must keep only the first kMaxTeletextEntries.
    const std::vector<TeletextDescriptorEntry> seventeenPlus = [] {
        std::vector<TeletextDescriptorEntry> entries;
        for (int k = 0; k < 51; k++)
            entries.push_back({"ita", 2, 0x100 | k});
        return entries;
    }();
    std::vector<ExpectedEntry> firstSixteen;
    for (int k = 0; k < kMaxTeletextEntries; k++)
        firstSixteen.push_back({"ita", 2, 0x100 | k});

    // In the first case, 0x888 is sent with magazine bits 0 and page byte 0x88, and the parser
    // adds 0x800, so the record holds 0x888; 0x150 keeps magazine 1 unchanged. In the length-12
    // case, byte 5<<3 gives type 5 with magazine 0 (so page 0x888); after two 5-byte entries, the
    // 2 bytes left (0xAA 0xBB) are too few for an entry and are dropped.
    const PmtCase cases[] = {
        {"magazine 0 on the air is magazine 8",
         {},
         {{0x06, 0x42C, MakeTeletextDescriptor({{"eng", 2, 0x888}, {"deu", 5, 0x150}})}},
         {{0x42C, 0x0FA6, {{"eng", 2, 0x888}, {"deu", 5, 0x150}}}}},
        {"language bytes in capitals are stored lower case",
         {},
         {{0x06, 0x42C, MakeTeletextDescriptor({{"ENG", 2, 0x150}})}},
         {{0x42C, 0x0FA6, {{"eng", 2, 0x150}}}}},
        {"a descriptor on a stream that is not private data is ignored",
         {},
         {{0x03, 0x42C, english888}, {0x02, 0x100, english888}},
         {}},
        {"a descriptor of length 0 gives a record without entries",
         {},
         {{0x06, 0x42C, {0x56, 0x00}}},
         {{0x42C, 0x0FA6, {}}}},
        {"a descriptor of length 12 gives two entries",
         {},
         {{0x06, 0x42C, {0x56, 12, 'f', 'r', 'a', 5 << 3, 0x88, 'f', 'r', 'a', 2 << 3, 0x89, 0xAA, 0xBB}}},
         {{0x42C, 0x0FA6, {{"fra", 5, 0x888}, {"fra", 2, 0x889}}}}},
        {"other descriptors before and after the teletext one",
         {},
         {{0x06, 0x42C, Concat({MakeDescriptor(0x0A, {'f', 'r', 'a', 0}), english888, MakeDescriptor(0x52, {0x11})})}},
         {{0x42C, 0x0FA6, {{"eng", 2, 0x888}}}}},
        {"the same PID twice in one PMT gives one record",
         {},
         {{0x06, 0x42C, english888}, {0x06, 0x42C, MakeTeletextDescriptor({{"deu", 2, 0x150}})}},
         {{0x42C, 0x0FA6, {{"eng", 2, 0x888}}}}},
        {"an ES_info_length of 256 or more is skipped whole",
         {},
         // 300 bytes of descriptors full of bytes that look like private-data streams and
         // teletext tags to a parser that keeps only 8 bits of the length.
         {{0x06, 0x100, Concat({MakeDescriptor(0x80, Repeated(253, 0x06)), MakeDescriptor(0x80, Repeated(43, 0x56))})},
          {0x06, 0x200, english888}},
         {{0x200, 0x0FA6, {{"eng", 2, 0x888}}}}},
        {"program info that looks like a stream is skipped",
         Concat({MakeDescriptor(0x56, Repeated(10, 0x06))}),
         {{0x06, 0x42C, english888}},
         {{0x42C, 0x0FA6, {{"eng", 2, 0x888}}}}},
        {"only the first 16 entries of a long descriptor are kept",
         {},
         {{0x06, 0x653, MakeTeletextDescriptor(seventeenPlus)}},
         {{0x653, 0x0FA6, firstSixteen}}},
    };
    for (const PmtCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        // stderr is captured and thrown away because the magazine-8 correction writes a warning.
        const std::vector<ProgramRecord> records = ParseAll({MakeProgramMap(0x0FA6, c.streams, c.programInfo)});
        testing::internal::GetCapturedStderr();
        ExpectRecords(records, c.expected);
    }
}

TEST(ParseProgramMap, LogsTheStrangePageBeforeCorrectingIt)
{
    testing::internal::CaptureStderr();
    // Only the eng entry sits on magazine 0. deu 0x150 is on magazine 1 and logs nothing, so
    // exactly one line is expected.
    ParseAll({MakeProgramMap(1, {{0x06, 0x42C, MakeTeletextDescriptor({{"eng", 2, 0x888}, {"deu", 5, 0x150}})}})});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TezoApp: WARNING...Strange page=0x88, adding 0x800!\n");
}

// Services that share a teletext PID announce pages of their own on it (as in the Italian
// capture: 776 for one, 777 for the other); a program's PMT read again adds nothing.
TEST(ParseProgramMap, TeletextPidSharedByTwoProgramsServesEach)
{
    // The third section reads program 1 again with page 0x778, and the expected records keep
    // 0x776. A program and PID already filed adds nothing, while program 2 on the same PID and
    // program 3 on 0x654 each get a record.
    const std::vector<ProgramRecord> records =
        ParseAll({MakeProgramMap(1, {{0x06, 0x653, MakeTeletextDescriptor({{"ita", 2, 0x776}})}}),
                  MakeProgramMap(2, {{0x06, 0x653, MakeTeletextDescriptor({{"ita", 2, 0x777}})}}),
                  MakeProgramMap(1, {{0x06, 0x653, MakeTeletextDescriptor({{"ita", 2, 0x778}})}}),
                  MakeProgramMap(3, {{0x06, 0x654, MakeTeletextDescriptor({{"ita", 2, 0x776}})}})});
    ExpectRecords(records,
                  {{0x653, 1, {{"ita", 2, 0x776}}}, {0x653, 2, {{"ita", 2, 0x777}}}, {0x654, 3, {{"ita", 2, 0x776}}}});
}

// 40 PMTs, each on its own PID. Program numbers start at 1, so the last record kept has number
// kMaxPrograms, and programs 33 to 40 are dropped.
TEST(ParseProgramMap, KeepsAtMost32Records)
{
    std::vector<Bytes> sections;
    for (int program = 1; program <= 40; program++)
        sections.push_back(
            MakeProgramMap(program, {{0x06, 0x100 + program, MakeTeletextDescriptor({{"eng", 2, 0x150}})}}));
    const std::vector<ProgramRecord> records = ParseAll(sections);
    ASSERT_EQ(records.size(), size_t(kMaxPrograms));
    EXPECT_EQ(records.back().programNumber, kMaxPrograms);
}

// Lengths inside the section that claim more than was read.
TEST(ParseProgramMap, LyingLengthsStayInsideTheBytesRead)
{
    const Bytes valid =
        MakeProgramMap(7, {{0x06, 0x42C, MakeTeletextDescriptor({{"fra", 5, 0x888}, {"fra", 2, 0x889}})}});
    // Copies valid and overwrites bytes from offset onward; .at() makes a wrong offset throw
    // instead of writing past the copy.
    auto with = [&](size_t offset, std::initializer_list<uint8_t> bytes) {
        Bytes changed = valid;
        for (uint8_t byte : bytes)
            changed.at(offset++) = byte;
        return changed;
    };
    auto cut = [](Bytes section, size_t length) {
        section.resize(length);
        return section;
    };
    const ExpectedRecord bothEntries = {0x42C, 7, {{"fra", 5, 0x888}, {"fra", 2, 0x889}}};
    const ExpectedRecord firstEntry = {0x42C, 7, {{"fra", 5, 0x888}}};
    // With 0xBF 0xFF at offsets 1 and 2, section_length becomes 0xFFF. A cut at 27 falls inside
    // the second entry (bytes 24 to 28), so only the first entry is kept. A cut at 18 leaves the
    // teletext tag at 17 without its length byte, so no record is made. A program_info_length of
    // 0xFFF swallows the streams, and no record comes out.
    struct LyingCase {
        const char* name;
        Bytes section;
        std::vector<ExpectedRecord> expected;
    };
    // Layout of `valid`: header 0-11, stream 12-16, descriptor 17-28 (entries at 19 and 24), CRC.
    const LyingCase cases[] = {
        {"section_length larger than the bytes read", with(1, {0xBF, 0xFF}), {bothEntries}},
        {"section cut inside the second entry", cut(with(1, {0xBF, 0xFF}), 27), {firstEntry}},
        {"descriptor length 255", with(18, {0xFF}), {bothEntries}},
        {"descriptor length 255 and the section cut after it", cut(with(18, {0xFF}), 29), {bothEntries}},
        {"ES_info_length 0xFFF", with(15, {0xFF, 0xFF}), {bothEntries}},
        {"program_info_length 0xFFF", with(10, {0xFF, 0xFF}), {}},
        {"only the header read", cut(valid, 12), {}},
        {"less than a header read", cut(valid, 5), {}},
        {"a teletext tag as the last byte read", cut(with(1, {0xBF, 0xFF}), 18), {}},
    };
    for (const LyingCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const std::vector<ProgramRecord> records = ParseAll({c.section});
        testing::internal::GetCapturedStderr();
        ExpectRecords(records, c.expected);
    }
}

TEST(ParseProgramMap, EveryCutOfAValidSectionReadsOnlyWhatItHolds)
{
    const Bytes valid =
        MakeProgramMap(7, {{0x02, 0x100, MakeDescriptor(0x52, {1})},
                           {0x06, 0x42C, MakeTeletextDescriptor({{"fra", 5, 0x888}, {"fra", 2, 0x889}})},
                           {0x06, 0x42D, MakeTeletextDescriptor({{"deu", 2, 0x150}})}});
    testing::internal::CaptureStderr();
    const std::vector<ProgramRecord> whole = ParseAll({valid});
    testing::internal::GetCapturedStderr();
    // The 0x02 stream has no teletext descriptor, so only 0x42C and 0x42D give records.
    ASSERT_EQ(whole.size(), 2u);
    // Tries every length from 0 to the whole section.
    for (size_t length = 0; length <= valid.size(); length++) {
        SCOPED_TRACE("bytes read: " + std::to_string(length));
        Bytes section(valid.begin(), valid.begin() + long(length));
        // Puts the full length back into the field, so each cut section claims more than was read;
        // the parser has to go by the count of bytes passed in.
        if (length >= 3) {  // the length field claims the whole section
            section[1] = valid[1];
            section[2] = valid[2];
        }
        testing::internal::CaptureStderr();
        const std::vector<ProgramRecord> records = ParseAll({section});
        testing::internal::GetCapturedStderr();
        // What a cut section yields is the start of what the whole one yields.
        ASSERT_LE(records.size(), whole.size());
        for (size_t r = 0; r < records.size(); r++) {
            EXPECT_EQ(records[r].pid, whole[r].pid);
            ASSERT_LE(records[r].entryCount, whole[r].entryCount);
            for (int k = 0; k < records[r].entryCount; k++) {
                EXPECT_STREQ(records[r].entries[k].language, whole[r].entries[k].language);
                EXPECT_EQ(records[r].entries[k].page, whole[r].entries[k].page);
            }
        }
    }
}

struct ExpectedSubtitling {
    std::string language;
    int type;
    // Both page ids are 16 bits; the first case checks that 0xFFFF comes through whole.
    int compositionPage;
    int ancillaryPage;
};

struct ExpectedSubtitleStream {
    int pid;
    int programNumber;
    std::vector<ExpectedSubtitling> entries;
};

// What ParseBoth returns: the teletext records and the subtitle stream records, each cut to its
// count.
struct ParsedTables {
    std::vector<ProgramRecord> programs;
    std::vector<SubtitleStreamRecord> subtitleStreams;
};

// As ParseAll, into both tables.
ParsedTables ParseBoth(const std::vector<Bytes>& sections)
{
    std::unique_ptr<ProgramRecord[]> programs(new ProgramRecord[kMaxPrograms]);
    std::unique_ptr<SubtitleStreamRecord[]> streams(new SubtitleStreamRecord[kMaxSubtitleStreams]);
    int programCount = 0, streamCount = 0;
    for (const Bytes& section : sections) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[section.size() + (section.empty() ? 1 : 0)]);
        std::copy(section.begin(), section.end(), exact.get());
        // Passing the subtitle arrays turns on the parsing of subtitling descriptors. With the
        // shorter call used by ParseAll, they are ignored, as the last ParseProgramMap test
        // checks.
        ParseProgramMap(exact.get(), section.size(), programs.get(), &programCount, streams.get(), &streamCount);
    }
    return {std::vector<ProgramRecord>(programs.get(), programs.get() + programCount),
            std::vector<SubtitleStreamRecord>(streams.get(), streams.get() + streamCount)};
}

void ExpectSubtitleStreams(const std::vector<SubtitleStreamRecord>& actual,
                           const std::vector<ExpectedSubtitleStream>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t r = 0; r < expected.size(); r++) {
        SCOPED_TRACE("subtitle stream " + std::to_string(r));
        EXPECT_EQ(actual[r].pid, expected[r].pid);
        EXPECT_EQ(actual[r].programNumber, expected[r].programNumber);
        ASSERT_EQ(actual[r].entryCount, int(expected[r].entries.size()));
        for (size_t k = 0; k < expected[r].entries.size(); k++) {
            const SubtitlingEntry& entry = actual[r].entries[k];
            EXPECT_STREQ(entry.language, expected[r].entries[k].language.c_str());
            EXPECT_EQ(entry.type, expected[r].entries[k].type);
            EXPECT_EQ(entry.compositionPage, expected[r].entries[k].compositionPage);
            EXPECT_EQ(entry.ancillaryPage, expected[r].entries[k].ancillaryPage);
        }
    }
}

TEST(ParseProgramMap, SubtitlingDescriptorsOfOnePmt)
{
    const Bytes english = MakeSubtitlingDescriptor({{"eng", 0x10, 2, 1}});
    const Bytes teletext = MakeTeletextDescriptor({{"eng", 2, 0x150}});
    // 20 entries, of which only the first kMaxSubtitlingEntries are expected back; composition
    // pages run 1 to 20, so a kept entry out of order would show.
    std::vector<SubtitlingDescriptorEntry> twenty;
    std::vector<ExpectedSubtitling> firstSixteen;
    for (int k = 0; k < 20; k++) {
        twenty.push_back({"fin", 0x10, k + 1, 0x400});
        if (k < kMaxSubtitlingEntries)
            firstSixteen.push_back({"fin", 0x10, k + 1, 0x400});
    }
    struct SubtitlingCase {
        const char* name;
        std::vector<ElementaryStream> streams;
        std::vector<ExpectedSubtitleStream> expected;
        size_t teletextRecords;
    };
    // teletextRecords counts records in the teletext table. A stream carrying both descriptors is
    // filed in both tables. In the length-10 case, one 8-byte entry gives swe, type 0x20,
    // composition 7 and ancillary 8, and the 2 spare bytes are dropped.
    const SubtitlingCase cases[] = {
        {"two entries, page ids of 16 bits, capitals stored lower case",
         {{0x06, 0x500, MakeSubtitlingDescriptor({{"eng", 0x10, 2, 1}, {"DEU", 0x24, 0x1234, 0xFFFF}})}},
         {{0x500, 0x0FA6, {{"eng", 0x10, 2, 1}, {"deu", 0x24, 0x1234, 0xFFFF}}}},
         0},
        {"a descriptor on a stream that is not private data is ignored", {{0x03, 0x500, english}}, {}, 0},
        {"teletext and subtitles on one stream go to both tables",
         {{0x06, 0x500, Concat({teletext, english})}},
         {{0x500, 0x0FA6, {{"eng", 0x10, 2, 1}}}},
         1},
        {"a teletext stream beside a subtitle stream",
         {{0x06, 0x42C, teletext}, {0x06, 0x500, english}},
         {{0x500, 0x0FA6, {{"eng", 0x10, 2, 1}}}},
         1},
        {"a descriptor of length 0 gives a record without entries",
         {{0x06, 0x500, {0x59, 0x00}}},
         {{0x500, 0x0FA6, {}}},
         0},
        {"a descriptor of length 10 gives one entry",
         {{0x06, 0x500, {0x59, 10, 's', 'w', 'e', 0x20, 0x00, 0x07, 0x00, 0x08, 0xAA, 0xBB}}},
         {{0x500, 0x0FA6, {{"swe", 0x20, 7, 8}}}},
         0},
        {"the same PID twice in one PMT gives one record",
         {{0x06, 0x500, english}, {0x06, 0x500, MakeSubtitlingDescriptor({{"deu", 0x10, 3, 3}})}},
         {{0x500, 0x0FA6, {{"eng", 0x10, 2, 1}}}},
         0},
        {"only the first 16 entries of a long descriptor are kept",
         {{0x06, 0x501, MakeSubtitlingDescriptor(twenty)}},
         {{0x501, 0x0FA6, firstSixteen}},
         0},
    };
    for (const SubtitlingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedTables tables = ParseBoth({MakeProgramMap(0x0FA6, c.streams)});
        ExpectSubtitleStreams(tables.subtitleStreams, c.expected);
        EXPECT_EQ(tables.programs.size(), c.teletextRecords);
    }
}

// Broadcasters share one subtitle stream among services, each with its own composition page.
TEST(ParseProgramMap, SubtitleStreamSharedByTwoProgramsServesEach)
{
    // The third section repeats program 1 on 0x500 with composition page 5, and it is dropped: as
    // with teletext, one record per program and PID.
    const ParsedTables tables =
        ParseBoth({MakeProgramMap(1, {{0x06, 0x500, MakeSubtitlingDescriptor({{"fin", 0x10, 1, 9}})}}),
                   MakeProgramMap(2, {{0x06, 0x500, MakeSubtitlingDescriptor({{"fin", 0x10, 2, 9}})}}),
                   MakeProgramMap(1, {{0x06, 0x500, MakeSubtitlingDescriptor({{"fin", 0x10, 5, 9}})}})});
    ExpectSubtitleStreams(tables.subtitleStreams,
                          {{0x500, 1, {{"fin", 0x10, 1, 9}}}, {0x500, 2, {{"fin", 0x10, 2, 9}}}});
}

// All 40 programs use PID 0x500, but each program number makes its own record, until
// kMaxSubtitleStreams is reached.
TEST(ParseProgramMap, KeepsAtMost32SubtitleStreams)
{
    std::vector<Bytes> sections;
    for (int program = 1; program <= 40; program++)
        sections.push_back(MakeProgramMap(program, {{0x06, 0x500, MakeSubtitlingDescriptor({{"eng", 0x10, 1, 1}})}}));
    const ParsedTables tables = ParseBoth(sections);
    ASSERT_EQ(tables.subtitleStreams.size(), size_t(kMaxSubtitleStreams));
    EXPECT_EQ(tables.subtitleStreams.back().programNumber, kMaxSubtitleStreams);
}

TEST(ParseProgramMap, SubtitlingDescriptorCutByTheBytesReadKeepsWholeEntries)
{
    const Bytes valid =
        MakeProgramMap(7, {{0x06, 0x500, MakeSubtitlingDescriptor({{"eng", 0x10, 1, 1}, {"eng", 0x20, 2, 2}})}});
    // Layout: header 0-11, stream 12-16, descriptor 17-34 (entries at 19 and 27), CRC.
    struct CutCase {
        size_t length;
        std::vector<int> entryCounts;  // one per record
    };
    // The entries are 8 bytes each, at 19 to 26 and 27 to 34. At length 18 the descriptor's length
    // byte is missing, so no record is made. At 19 to 26 there is a record with no entries, at 27
    // to 34 one entry, and at 35 two.
    const CutCase cases[] = {{18, {}}, {19, {0}}, {26, {0}}, {27, {1}}, {34, {1}}, {35, {2}}};
    for (const CutCase& c : cases) {
        SCOPED_TRACE("bytes read: " + std::to_string(c.length));
        const ParsedTables tables = ParseBoth({Bytes(valid.begin(), valid.begin() + long(c.length))});
        std::vector<int> entryCounts;
        for (const SubtitleStreamRecord& record : tables.subtitleStreams)
            entryCounts.push_back(record.entryCount);
        EXPECT_EQ(entryCounts, c.entryCounts);
    }
}

TEST(ParseProgramMap, WithoutSubtitleTablesSubtitlingDescriptorsAreIgnored)
{
    const std::vector<ProgramRecord> records =
        ParseAll({MakeProgramMap(7, {{0x06, 0x500, MakeSubtitlingDescriptor({{"eng", 0x10, 1, 1}})},
                                     {0x06, 0x42C, MakeTeletextDescriptor({{"eng", 2, 0x150}})}})});
    ExpectRecords(records, {{0x42C, 7, {{"eng", 2, 0x150}}}});
}

TEST(ParseProgramAssociation, ListsProgramsInOrderWithoutTheNetworkEntry)
{
    // Program-0 entries are skipped wherever they sit, at the start or in the middle. The rest
    // keep table order, and PID 0x1FFF is kept as it stands.
    const Bytes pat = MakeProgramAssociation({{0, 0x10}, {0x0FA6, 0x1FFF}, {1, 0x20}, {0, 0x11}, {2, 0x21}});
    const std::vector<ProgramMapLocation> programs = ParseProgramAssociation(pat.data(), pat.size());
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_EQ(programs[0].programNumber, 0x0FA6);
    EXPECT_EQ(programs[0].pid, 0x1FFF);
    EXPECT_EQ(programs[1].programNumber, 1);
    EXPECT_EQ(programs[1].pid, 0x20);
    EXPECT_EQ(programs[2].programNumber, 2);
    EXPECT_EQ(programs[2].pid, 0x21);
}

TEST(ParseProgramAssociation, CutSectionsGiveTheEntriesThatWereRead)
{
    const Bytes valid = MakeProgramAssociation({{1, 0x20}, {2, 0x21}, {3, 0x22}});
    for (size_t length = 0; length <= valid.size(); length++) {
        SCOPED_TRACE("bytes read: " + std::to_string(length));
        // One byte more than the length, so that length 0 still allocates.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[length + 1]);
        std::copy(valid.begin(), valid.begin() + long(length), exact.get());
        const std::vector<ProgramMapLocation> programs = ParseProgramAssociation(exact.get(), length);
        // 8 header bytes, then 4 bytes per entry. The whole section is 24 bytes with its CRC,
        // which gives (24-8)/4 = 4, and the min with 3 keeps the CRC from counting as a fourth
        // entry. A length of 11 gives 0 entries and 12 gives 1.
        const size_t whole = length < 8 ? 0 : (length - 8) / 4;
        EXPECT_EQ(programs.size(), std::min<size_t>(whole, 3));
        for (size_t k = 0; k < programs.size(); k++)
            EXPECT_EQ(programs[k].programNumber, int(k) + 1);
    }
}

}  // namespace
