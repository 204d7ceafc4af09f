// tezo-scan-ts on the broadcast samples and on a generated recording whose tables change: the
// streams it lists per service, the choice it says the worker makes and why, and its errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/test_root.h"
#include "tools/ttxgen/transport.h"
#include "ts/section_crc.h"

namespace {

// One run of the tool on a recording: its options follow --channels and --conf, which CheckCases
// adds only when their text is given.
struct ToolCase {
    const char* name;
    std::vector<std::string> options;
    const char* channels;            // nullptr: no channel list
    const char* conf;                // nullptr: no settings file
    // Each must appear as a whole output line, not merely as part of one.
    std::vector<std::string> lines;  // expected among the output lines
};

// status stays -1 unless WaitForExit sets it, and -1 fails the exit check in CheckCases.
struct ToolRun {
    int status = -1;
    std::string output;  // standard output and error
};

// The tool path goes in front of the arguments; standard output and error go to tool.log in root,
// unlinked first so that a log from an earlier run in the same root is never read. A tool still
// running after the wait is stopped, and whatever it wrote is still returned.
ToolRun RunTool(const TestRoot& root, std::vector<std::string> argv)
{
    argv.insert(argv.begin(), TEZO_SCAN_TS);
    const std::string log = root.Path("/tool.log");
    unlink(log.c_str());
    ToolRun run;
    const pid_t pid = SpawnProcess(argv, {}, log);
    if (!WaitForExit(pid, 30000, &run.status))
        StopProcess(pid);
    run.output = ReadWholeFile(log);
    return run;
}

// Each case gets a fresh TestRoot, so a channel list or settings file from one case never reaches
// the next; every case must exit with status 0.
void CheckCases(const std::string& file, const ToolCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const ToolCase& c = cases[i];
        SCOPED_TRACE(c.name);
        TestRoot root;
        std::vector<std::string> argv = {file};
        if (c.channels != nullptr) {
            root.WriteFile("/channels", c.channels);
            argv.insert(argv.end(), {"--channels", root.Path("/channels")});
        }
        if (c.conf != nullptr) {
            root.WriteFile("/Tezo.conf", c.conf);
            argv.insert(argv.end(), {"--conf", root.Path("/Tezo.conf")});
        }
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const ToolRun run = RunTool(root, argv);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
        // A leading newline lets the first output line match "\n" + line + "\n" like the rest:
        // output "a\nb\n" becomes "\na\nb\n", where both "\na\n" and "\nb\n" are found; each
        // expected line needs its own trailing newline in the output.
        const std::string lines = "\n" + run.output;
        for (const std::string& line : c.lines)
            EXPECT_NE(lines.find("\n" + line + "\n"), std::string::npos) << "missing: " << line << "\n" << run.output;
        // The worker's functions log as they choose; none of that is the tool's output.
        EXPECT_EQ(run.output.find("TezoApp"), std::string::npos) << run.output;
    }
}

// Expected lines give PIDs and service ids in decimal with hex in brackets, and teletext pages in
// hex without a prefix: PID 1068 is 0x42c, program 4006 is 0xfa6.
TEST(ScanTs, TeletextSamples)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TEZO_REQUIRE_SAMPLE(italian, "test-018.ts");
    // Program 0xfa6 lists type 5 on page 888 and type 2 on page 889: SubtileType 2, the default,
    // takes 889, --type 5 takes 888 through the second language fre, and eng, announced nowhere,
    // leads to the on-air search or to nothing. With --use-external 2 the list line wins even for
    // page 801, which the stream does not list, and page 0 shows nothing at all. The Tezo.channels
    // line gives the choice back in list form: fa6 42c 889 fra.
    const ToolCase frenchCases[] = {
        {"French subtitles",
         {"--language", "fra"},
         nullptr,
         nullptr,
         {"  teletext PID 1068 (0x42c) in program 4006 (0xfa6), 2 entries",
          "    fra type 5 page 888 (subtitles for the hard of hearing)", "    fra type 2 page 889 (subtitles)",
          "  no DVB subtitle stream", "  choice: teletext page 889 on PID 1068 (0x42c), language fra",
          "    - the tables announce fra subtitles (type 2) on page 889 of PID 1068 (0x42c), the type SubtileType 2 "
          "asks for, in the first language (Language fra)",
          "  Tezo.channels line: fa6 42c 889 fra"}},
        {"hearing impaired through the synonym fre",
         {"--language", "eng", "--second-language", "fre", "--type", "5"},
         nullptr,
         nullptr,
         {"  choice: teletext page 888 on PID 1068 (0x42c), language fre",
          "    - the tables announce fra subtitles for the hard of hearing (type 5) on page 888 of PID 1068 (0x42c), "
          "the type SubtileType 5 asks for, in the second language (SecondLanguage fre), which takes the code fra "
          "as well"}},
        {"nothing announced: the pages on air are searched, then DVB subtitles",
         {"--language", "eng"},
         nullptr,
         nullptr,
         {"  choice: a search of the pages on air of PID 1068 (0x42c)",
          "    - the tables announce no teletext subtitles (type 2 or 5) in eng for the service",
          "    - should the search find none: DVB subtitles come after teletext (UseDvbSubtitles 1): the service has "
          "no DVB subtitles in eng"}},
        {"nothing announced and no search on air",
         {"--language", "eng", "--on-air", "0"},
         nullptr,
         nullptr,
         {"  choice: nothing is shown", "    - no search of the pages on air (UseOnAirPages 0)",
          "    - DVB subtitles come after teletext (UseDvbSubtitles 1): the service has no DVB subtitles in eng"}},
        {"override with a page the stream does not list",
         {"--language", "fra", "--use-external", "2"},
         "fa6 0 801 fra\n",
         nullptr,
         {"  choice: teletext page 801 on PID 1068 (0x42c), language fra",
          "    - the channel list comes before the tables (UseExternalChannels 2): its line \"fa6 0 801 fra\" is the "
          "service's for the first language (Language fra); PID 0 keeps the teletext PID enigma reports"}},
        {"a channel list line with page 0 shows nothing, and nothing takes its place",
         {"--language", "eng", "--use-external", "2"},
         "fa6 42c 0 eng\n",
         nullptr,
         {"  choice: nothing is shown",
          "    - so nothing is shown: what the tables or the channel list say of the service stands, and neither a "
          "search on air nor DVB subtitles takes its place"}},
        {"playback: the teletext PID tells the program",
         {"--language", "fra", "--mode", "2", "--service", "0", "--pid", "42c"},
         nullptr,
         nullptr,
         {"  enigma reports teletext PID 1068 (0x42c), mode 2",
          "    - playback (mode 2) reports no service: the teletext PID 1068 (0x42c) is program 4006 (0xfa6)'s",
          "  Tezo.channels line: fa6 42c 889 fra"}},
    };
    // sizeof the array over one element gives the case count, seven here.
    CheckCases(french, frenchCases, sizeof frenchCases / sizeof frenchCases[0]);
    // Programs 1 and 2 share teletext PID 0x653 yet keep their pages 776 and 777, and program 3's
    // PMT is not in the file. The search-mode case needs the line for service 1, so "1 0 779 xyz"
    // is taken over "2 0 778 ita", though only the latter's language matches; with --type 5 the
    // type 2 ita subtitles give nothing, and no on-air search follows.
    const ToolCase italianCases[] = {
        {"services sharing a PID keep their own pages",
         {"--language", "ita"},
         nullptr,
         nullptr,
         {"PAT: version 2, 20 programs", "  program 3 (0x3): PMT PID 258 (0x102), PMT not found in the file",
          "  teletext PID 1619 (0x653) in program 1 (0x1), 2 entries", "    ita type 2 page 776 (subtitles)",
          "  teletext PID 1619 (0x653) in program 2 (0x2), 2 entries", "    ita type 2 page 777 (subtitles)",
          "    no packets on this PID in the file", "  choice: teletext page 776 on PID 1619 (0x653), language ita",
          "  choice: teletext page 777 on PID 1619 (0x653), language ita"}},
        {"the channel list serves a language the tables do not announce",
         {"--language", "deu", "--service", "2", "--pid", "653", "--use-external", "1"},
         "# service pid page language\n2 0 777 deu\n",
         nullptr,
         {"  choice: teletext page 777 on PID 1619 (0x653), language deu",
          "    - the channel list comes after the tables (UseExternalChannels 1): its line \"2 0 777 deu\" is the "
          "service's for the first language (Language deu); PID 0 keeps the teletext PID enigma reports"}},
        {"service id only: the service's line whatever its language",
         {"--language", "ita", "--service", "1", "--use-external", "2", "--search-mode", "1"},
         "2 0 778 ita\n1 0 779 xyz\n",
         nullptr,
         {"  choice: teletext page 779 on PID 1619 (0x653), language xyz",
          "    - the channel list comes before the tables (UseExternalChannels 2): its line \"1 0 779 xyz\" is the "
          "service's in any language (ExternalSearchMode 1); PID 0 keeps the teletext PID enigma reports"}},
        {"subtitles announced with another type: nothing, no search on air",
         {"--language", "ita", "--type", "5", "--service", "1"},
         nullptr,
         nullptr,
         {"  choice: nothing is shown",
          "    - the tables announce teletext subtitles in ita for the service, but none of type 5 (subtitles for "
          "the hard of hearing), which SubtileType 5 asks for",
          "    - so nothing is shown: what the tables or the channel list say of the service stands, and neither a "
          "search on air nor DVB subtitles takes its place"}},
    };
    CheckCases(italian, italianCases, sizeof italianCases / sizeof italianCases[0]);
}

// The sample has no teletext stream, so every choice falls to DVB subtitles: the choices show fra
// on PID 340 for the hard of hearing (0x24) and on 341 for normal subtitles (0x14), and deu on PID
// 342 with normal ones only.
TEST(ScanTs, DvbOnlySample)
{
    TEZO_REQUIRE_SAMPLE(sample, "test-089.ts");
    // The teletext step's reason, which the first case expects before the DVB step's.
    const std::string teletextFailed =
        "    - the tables announce no teletext subtitles (type 2 or 5) in fra for the service";
    // --language ger reaches deu on PID 342 and, with no subtitles for the hard of hearing there,
    // the normal kind; eng then fra falls to the second language; playback with service 0 finds
    // the program with DVB subtitles; --dvb 0 shows nothing.
    const ToolCase cases[] = {
        {"normal subtitles after teletext",
         {"--language", "fra"},
         nullptr,
         nullptr,
         {"  enigma reports no teletext PID, mode 0", "  no teletext stream",
          "  DVB subtitle PID 340 (0x154) in program 1031 (0x407), 1 entry",
          "    fra type 0x24 composition page 1 ancillary page 1 (subtitles for the hard of hearing)",
          "    fra type 0x14 composition page 1 ancillary page 1 (normal subtitles)",
          "    deu type 0x14 composition page 1 ancillary page 1 (normal subtitles)",
          "  choice: DVB subtitles on PID 341 (0x155), composition page 1, ancillary page 1, language fra",
          teletextFailed, "    - no search of the pages on air: there is no teletext PID to search",
          "    - DVB subtitles come after teletext (UseDvbSubtitles 1): fra normal subtitles (type 0x14) on PID 341 "
          "(0x155) in the first language (Language fra), the kind SubtileType 2 asks for"}},
        {"hard of hearing",
         {"--language", "fra", "--type", "5"},
         nullptr,
         nullptr,
         {"  choice: DVB subtitles on PID 340 (0x154), composition page 1, ancillary page 1, language fra"}},
        {"the other kind when the language has none of the one asked for",
         {"--language", "ger", "--type", "5"},
         nullptr,
         nullptr,
         {"  choice: DVB subtitles on PID 342 (0x156), composition page 1, ancillary page 1, language ger",
          "    - DVB subtitles come after teletext (UseDvbSubtitles 1): deu normal subtitles (type 0x14) on PID 342 "
          "(0x156) in the first language (Language ger), which takes the code deu as well; ger has no subtitles "
          "for the hard of hearing, which SubtileType 5 asks for, so the worker takes the other kind"}},
        {"second language",
         {"--language", "eng", "--second-language", "fra"},
         nullptr,
         nullptr,
         {"    - DVB subtitles come after teletext (UseDvbSubtitles 1): fra normal subtitles (type 0x14) on PID 341 "
          "(0x155) in the second language (SecondLanguage fra), the kind SubtileType 2 asks for; the first "
          "language (Language eng) has none"}},
        {"playback: the program with DVB subtitles",
         {"--language", "fra", "--mode", "2", "--service", "0"},
         nullptr,
         nullptr,
         {"  choice: DVB subtitles on PID 341 (0x155), composition page 1, ancillary page 1, language fra"}},
        {"DVB subtitles off",
         {"--language", "fra", "--dvb", "0"},
         nullptr,
         nullptr,
         {"  choice: nothing is shown", "    - DVB subtitles are off (UseDvbSubtitles 0)"}},
    };
    CheckCases(sample, cases, sizeof cases / sizeof cases[0]);
}

// The section with another version_number, its CRC made again.
std::vector<uint8_t> WithVersion(std::vector<uint8_t> section, int version)
{
    // Byte 5 holds two reserved bits, the five-bit version_number and current_next_indicator; 0xC1
    // sets the reserved bits and current_next_indicator, so version 1 gives 0xC3. version must fit
    // in five bits.
    section[5] = uint8_t(0xC1 | version << 1);
    // Drops the old CRC_32, the last four bytes, so that the new one is computed over everything
    // before it, as MPEG-2 sections require.
    section.resize(section.size() - 4);
    const uint32_t crc = MpegCrc32(section.data(), section.size());
    // Appended most significant byte first, with shifts of 24, 16, 8 and 0.
    for (int shift = 24; shift >= 0; shift -= 8)
        section.push_back(uint8_t(crc >> shift));
    return section;
}

// Service 1 announces German and English teletext, and from its second PMT version German DVB
// subtitles too; service 2, DVB subtitles for the hard of hearing only, comes with the second
// PAT version. Each version is sent twice, as tables repeat.
void WriteChangingTables(const std::string& path)
{
    using namespace ttxgen;
    // Each teletext entry holds a language, a type and a page, the page in hex: 0x150 is listed as
    // page 150 and 0x888 as 888.
    const std::vector<uint8_t> teletext = MakeTeletextDescriptor({{"deu", 2, 0x150}, {"eng", 2, 0x888}});
    const std::vector<uint8_t> firstPat = MakeProgramAssociation({{1, 0x100}});
    // The second PAT adds program 2 with PMT PID 0x101 and takes version 1; the first keeps the
    // version MakeProgramAssociation gives it.
    const std::vector<uint8_t> secondPat = WithVersion(MakeProgramAssociation({{1, 0x100}, {2, 0x101}}), 1);
    const std::vector<uint8_t> firstPmt = MakeProgramMap(1, {{0x06, 0x42C, teletext}});
    // Adds PID 0x500 (1280) with German subtitles of type 0x10, composition and ancillary page 1,
    // under PMT version 1.
    const std::vector<uint8_t> secondPmt = WithVersion(
        MakeProgramMap(1, {{0x06, 0x42C, teletext}, {0x06, 0x500, MakeSubtitlingDescriptor({{"deu", 0x10, 1, 1}})}}),
        1);
    // Program 2's only PMT: PID 0x501 (1281), type 0x20, composition and ancillary page 2, for the
    // hard of hearing.
    const std::vector<uint8_t> otherPmt =
        MakeProgramMap(2, {{0x06, 0x501, MakeSubtitlingDescriptor({{"deu", 0x20, 2, 2}})}});
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    TsWriter writer(out);
    // All first versions come before any second one, each twice, so the file holds one change of
    // the PAT and one of program 1's PMT, and program 2's PMT appears only after the PAT that
    // lists it.
    for (int repeat = 0; repeat < 2; repeat++) {
        writer.WriteSection(0, firstPat);
        writer.WriteSection(0x100, firstPmt);
    }
    for (int repeat = 0; repeat < 2; repeat++) {
        writer.WriteSection(0, secondPat);
        writer.WriteSection(0x100, secondPmt);
        writer.WriteSection(0x101, otherPmt);
    }
    EXPECT_TRUE(writer.ok());
    fclose(out);
}

// With UseDvbSubtitles 1, teletext first, service 1 takes teletext page 150 in deu before its DVB
// subtitles, and service 2, with DVB subtitles only, takes PID 0x501.
TEST(ScanTs, TablesThatChange)
{
    TestRoot fixture;
    const std::string file = fixture.Path("/changing.ts");
    WriteChangingTables(file);
    // In the second case the file's UseDvbSubtitles 2 stands while --language deu replaces its
    // Language eng, as the settings line shows; in the third, without --language, eng stands,
    // service 1's DVB subtitles are deu only, and teletext page 888 in eng is taken.
    const ToolCase cases[] = {
        {"the PAT and PMT as they last were",
         {"--language", "deu"},
         nullptr,
         nullptr,
         {"PAT: version 1, 2 programs (it changed 1 time in the file; listed as it last was)",
          "  program 1 (0x1): PMT PID 256 (0x100), version 1 (it changed 1 time in the file; listed as it last was)",
          "  program 2 (0x2): PMT PID 257 (0x101)", "  DVB subtitle PID 1280 (0x500) in program 1 (0x1), 1 entry",
          "  choice: teletext page 150 on PID 1068 (0x42c), language deu",
          "  choice: DVB subtitles on PID 1281 (0x501), composition page 2, ancillary page 2, language deu"}},
        {"DVB subtitles first, from the settings file",
         {"--language", "deu"},
         nullptr,
         "UseDvbSubtitles 2\nLanguage eng\n",
         {"settings: Language deu, SecondLanguage (none), SubtileType 2, UseExternalChannels 1, "
          "ExternalSearchMode 0, UseOnAirPages 1, UseDvbSubtitles 2",
          "  choice: DVB subtitles on PID 1280 (0x500), composition page 1, ancillary page 1, language deu",
          "    - DVB subtitles come before teletext (UseDvbSubtitles 2): deu normal subtitles (type 0x10) on PID 1280 "
          "(0x500) in the first language (Language deu), the kind SubtileType 2 asks for"}},
        {"DVB subtitles first, none in the language: teletext",
         {"--service", "1"},
         nullptr,
         "UseDvbSubtitles 2\nLanguage eng\n",
         {"    - DVB subtitles come before teletext (UseDvbSubtitles 2): the service has no DVB subtitles in eng",
          "  choice: teletext page 888 on PID 1068 (0x42c), language eng"}},
    };
    CheckCases(file, cases, sizeof cases / sizeof cases[0]);
}

// Read errors exit with 1 and a bad command line with 2, each with its message somewhere in the
// output.
TEST(ScanTs, RefusesWhatItCannotRead)
{
    struct ErrorCase {
        const char* name;
        std::vector<std::string> options;
        int exitCode;
        const char* message;
    };
    TestRoot root;
    // Four 188-byte packets of 0xff bytes, with no tables in them.
    root.WriteFile("/empty.ts", std::string(188 * 4, '\xff'));
    const std::string empty = root.Path("/empty.ts");
    const std::string tables = root.Path("/tables.ts");
    WriteChangingTables(tables);
    // The settings errors are expected even with the empty recording, so the tool reports them
    // before it looks for a PAT; the missing channel list is tried with the generated tables file
    // instead.
    const ErrorCase cases[] = {
        {"a file without tables", {empty}, 1, "tezo-scan-ts: no PAT in "},
        {"a channel list that is not there",
         {tables, "--channels", root.Path("/none")},
         1,
         "tezo-scan-ts: cannot read "},
        {"a settings file that is not there", {empty, "--conf", root.Path("/none")}, 1, "tezo-scan-ts: cannot read "},
        {"a number that is none", {empty, "--dvb", "yes"}, 1, "no number in \"yes\" for UseDvbSubtitles"},
        {"no file", {"--language", "fra"}, 2, "usage: tezo-scan-ts FILE.ts"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(root, c.options);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

}  // namespace
