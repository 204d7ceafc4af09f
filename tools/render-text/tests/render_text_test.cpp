// tezo-render-text as a person runs it: a private root, the settings file, the OSD file.
#include "daemon/settings.h"
#include "daemon/settings_layout.h"
#include "display/tests/display_fixture.h"
#include "platform/osd_file.h"
#include "tests/support/process.h"
#include "tests/support/test_root.h"

#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>

namespace {

// The exit status, everything the tool wrote to the log, and the OSD file's bytes as they are
// after the run.
struct ToolRun {
    int status;
    std::string log;
    std::string osd;
};

ToolRun RenderText(const TestRoot& root, const std::vector<std::string>& args)
{
    // Points the tool at the test's own root, so it reads that root's settings and OSD file.
    std::vector<std::string> argv = {TEZO_RENDER_TEXT, "--root", root.path()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string logPath = root.path() + "/render-text.log";
    const pid_t pid = SpawnProcess(argv, {}, logPath);
    // The status stays -1 unless WaitForExit fills it.
    ToolRun run = {-1, "", ""};
    // If the tool does not end within the 30000 limit, it is stopped and the test fails. The log
    // and OSD file are still read.
    if (!WaitForExit(pid, 30000, &run.status)) {
        StopProcess(pid);
        ADD_FAILURE() << "tezo-render-text did not end";
    }
    run.log = ReadWholeFile(logPath);
    run.osd = ReadWholeFile(root.Path("/dev/fb/0"));
    return run;
}

// How many pixels of each colour the rows from top to bottom hold.
std::map<int, int> Colours(const std::string& osd, int top, int bottom)
{
    // The OSD file is a header of kOsdHeaderSize bytes followed by one byte a pixel, with
    // kOsdWidth bytes a row. The rows top to bottom are both counted. The uint8_t cast keeps bytes
    // from 128 up as positive colour numbers.
    std::map<int, int> counts;
    for (int y = top; y <= bottom; y++)
        for (int x = 0; x < kOsdWidth; x++)
            counts[static_cast<uint8_t>(osd[kOsdHeaderSize + y * kOsdWidth + x])]++;
    return counts;
}

void WriteSettings(const TestRoot& root, void (*change)(SettingsRecord*))
{
    // Starts from the defaults, so a case changes only the fields it names. Then the record is
    // written with WriteSettingsLayout where the tool reads Tezo.conf.
    SettingsRecord settings;
    SetDefaultSettings(&settings);
    change(&settings);
    root.MakeDirs("/var/tuxbox/config/Tezo");
    FILE* file = fopen(root.Path(TEZO_CONF_PATH).c_str(), "w");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(0, WriteSettingsLayout(file, settings));
    fclose(file);
}

TEST(RenderText, DrawsTheLinesWithTheSettingsStyle)
{
    struct Case {
        const char* name;
        void (*change)(SettingsRecord*);
        std::vector<int> present;
        std::vector<int> absent;
    };
    // Each case lists colour indexes that must appear, and ones that must not, in rows 400 to 575
    // after drawing two lines.
    const Case cases[] = {
        {"defaults: white text on a box", [](SettingsRecord*) {}, {31, 26}, {24}},
        {"outline without box",
         [](SettingsRecord* s) {
             s->UseBackground = 0;
             s->TextColor = 30;
         },
         {30, 24},
         {26, 31}},
        {"box and outline", [](SettingsRecord* s) { s->UseBackground = 2; }, {31, 26, 24}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        PrepareDisplayRoot(root, kOsdWidth);
        WriteSettings(root, c.change);
        // The second line switches the slant on and off with "<" and ">".
        const ToolRun run = RenderText(root, {"Erste Zeile", "<zweite> Zeile"});
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.log;
        // The OSD file must keep its full size: the header plus one byte for every pixel.
        ASSERT_EQ(kOsdHeaderSize + kOsdWidth * kOsdHeight, run.osd.size());
        std::map<int, int> lower = Colours(run.osd, 400, 575);
        for (int colour : c.present)
            EXPECT_GT(lower[colour], 0) << "colour " << colour;
        for (int colour : c.absent)
            EXPECT_EQ(0, lower[colour]) << "colour " << colour;
        // Every one of the kOsdWidth*400 pixels of rows 0 to 399 must still be index 0, so two
        // lines take only the lower part of the screen.
        EXPECT_EQ(kOsdWidth * 400, Colours(run.osd, 0, 399)[0]) << "two lines stay at the bottom";
    }
}

// Typed UTF-8 is drawn as its characters; typed ASCII goes through the language's own table.
TEST(RenderText, TakesUtf8AndTheLanguagesOwnTable)
{
    // One root serves all runs. Without --keep each run erases the picture first, so each OSD file
    // depends only on its own text.
    TestRoot root;
    PrepareDisplayRoot(root, kOsdWidth);
    WriteSettings(root, [](SettingsRecord*) {});
    // Each pair must give byte-identical OSD files. Under fre the typed "é" must draw what "#"
    // draws. Under ger "[" must draw what "Ä" draws.
    const struct {
        std::vector<std::string> typed;
        std::vector<std::string> same;
    } cases[] = {
        {{"--language", "fre", "Perch\xc3\xa9 \xc4\x8d"}, {"--language", "fre", "Perch# \xc4\x8d"}},
        {{"--language", "ger", "["}, {"--language", "ger", "\xc3\x84"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.back());
        const ToolRun typed = RenderText(root, c.typed);
        const ToolRun same = RenderText(root, c.same);
        ASSERT_TRUE(WIFEXITED(typed.status) && WEXITSTATUS(typed.status) == 0) << typed.log;
        EXPECT_EQ(std::string::npos, typed.log.find("FB: <")) << typed.log;
        EXPECT_GT(Colours(typed.osd, 400, 575)[31], 0);
        // The whole OSD file is compared, header included.
        EXPECT_TRUE(typed.osd == same.osd);
    }
}

TEST(RenderText, CreatesTheOsdFileAndFailsWithoutFont)
{
    TestRoot root;
    // There is a folder for the OSD file but no font. The tool creates the file before drawing
    // fails, so a failed run still leaves a full-size file.
    root.MakeDirs("/dev/fb");
    const ToolRun noFont = RenderText(root, {"Text"});
    EXPECT_TRUE(WIFEXITED(noFont.status) && WEXITSTATUS(noFont.status) == 1);
    EXPECT_NE(std::string::npos, noFont.log.find(" failed: cannot open resource")) << noFont.log;
    EXPECT_EQ(kOsdHeaderSize + kOsdWidth * kOsdHeight, noFont.osd.size()) << "created on first use";

    // No TEXT fails at option parsing, before settings or the OSD file are touched: exit 2 with
    // the usage.
    const ToolRun noText = RenderText(root, {});
    EXPECT_TRUE(WIFEXITED(noText.status) && WEXITSTATUS(noText.status) == 2);
    EXPECT_NE(std::string::npos, noText.log.find("usage: tezo-render-text")) << noText.log;
}

}  // namespace
