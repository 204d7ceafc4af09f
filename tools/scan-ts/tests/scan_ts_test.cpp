// tezo-scan-ts on the broadcast samples: the streams the scan finds and the page the choice
// takes for a few settings and channel lists.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tests/support/process.h"
#include "tests/support/test_root.h"

namespace {

struct ToolCase {
    const char* name;
    const char* sample;
    std::vector<std::string> options;
    const char* channels;  // nullptr: no channel list
    std::vector<std::string> lines;  // expected among the output lines
};

std::string RunTool(const TestRoot& root, const std::string& sample, std::vector<std::string> options,
                    const char* channels)
{
    std::vector<std::string> argv = {TEZO_SCAN_TS, sample};
    if (channels != nullptr) {
        root.WriteFile("/channels", channels);
        argv.push_back("--channels");
        argv.push_back(root.Path("/channels"));
    }
    argv.insert(argv.end(), options.begin(), options.end());
    const std::string log = root.Path("/tool.log");
    unlink(log.c_str());
    const pid_t pid = SpawnProcess(argv, {}, log);
    int status = -1;
    if (!WaitForExit(pid, 30000, &status))
        StopProcess(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(log);
    return ReadWholeFile(log);
}

TEST(ScanTs, PrintsStreamsAndChoice)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TEZO_REQUIRE_SAMPLE(italian, "test-018.ts");
    const std::string frenchStream = "  PID 1068 (0x42c) in program 4006 (0xfa6), 2 entries";
    const ToolCase cases[] = {
        {"French subtitles",
         "test-012.ts",
         {"--language", "fra"},
         nullptr,
         {frenchStream, "    fra type 5 page 888", "    fra type 2 page 889",
          "service 4006 (0xfa6): page 889 on PID 1068 (0x42c), language fra (stream, Language)",
          "  Tezo.channels line: fa6 42c 889 fra"}},
        {"hearing impaired through the synonym fre",
         "test-012.ts",
         {"--language", "eng", "--second-language", "fre", "--type", "5"},
         nullptr,
         {"service 4006 (0xfa6): page 888 on PID 1068 (0x42c), language fre (stream, SecondLanguage)"}},
        {"no French for an English viewer",
         "test-012.ts",
         {"--language", "eng"},
         nullptr,
         {"service 4006 (0xfa6): no subtitle page (none)"}},
        {"one record for a PID shared by two services",
         "test-018.ts",
         {"--language", "ita"},
         nullptr,
         {"teletext streams: 1", "  PID 1619 (0x653) in program 1 (0x1), 2 entries", "    ita type 1 page 100",
          "    ita type 2 page 776", "service 1 (0x1): page 776 on PID 1619 (0x653), language ita (stream, Language)"}},
        {"the channel list gives the second service its page",
         "test-018.ts",
         {"--language", "ita", "--service", "2", "--pid", "653", "--use-external", "1"},
         "# service pid page language\n2 0 777 ita\n",
         {"service 2 (0x2): page 777 on PID 1619 (0x653), language ita (Tezo.channels)"}},
        {"override with a page the stream does not list",
         "test-012.ts",
         {"--language", "fra", "--use-external", "2"},
         "fa6 0 801 fra\n",
         {"service 4006 (0xfa6): page 801 on PID 1068 (0x42c), language fra (Tezo.channels)"}},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        const std::string output = RunTool(root, SamplePath(c.sample), c.options, c.channels);
        for (const std::string& line : c.lines)
            EXPECT_NE(output.find("\n" + line + "\n"), std::string::npos) << "missing: " << line << "\n" << output;
    }
}

TEST(ScanTs, RejectsAFileWithoutTables)
{
    TestRoot root;
    root.WriteFile("/empty.ts", std::string(188 * 4, '\xff'));
    const pid_t pid = SpawnProcess({TEZO_SCAN_TS, root.Path("/empty.ts")}, {}, root.Path("/tool.log"));
    int status = -1;
    ASSERT_TRUE(WaitForExit(pid, 30000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(ReadWholeFile(root.Path("/tool.log")).find("no PAT in"), std::string::npos);
}

}  // namespace
