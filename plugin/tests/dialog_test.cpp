// The settings dialog as the user meets it: what it shows when it opens, its colour-key
// buttons and what they do to the worker and the flag file.
#include <cstring>
#include <gtest/gtest.h>

#include "platform/osd_file.h"
#include "plugin/tests/dialog_fixture.h"
#include "tests/support/process.h"
#include "tools/png/png_image.h"

namespace {

// One entry per row, in file order. A leading "<" means left can still move and a trailing ">"
// means right can; two blanks take their place at the first or last choice. Rows with neither,
// such as WebLogin, are changed through their own input window.
const std::vector<std::string> kDefaultRows = {
    "  SubtitleType: Normal >",
    "< First Language: English >",
    "< Recording Delay 2 sec >",
    "  Suspend while recording: OFF >",
    "< 4:3 Start Y position: 0 >",
    "< 16:9 Start Y position: -50 >",
    "< Start X position: 60 >",
    "< Center Text: ON  ",
    "< Text Color: 31 >",
    "< Outline: 24 >",
    "< Background: 26 >",
    "< Outline Size: 2 >",
    "< Use Background Only >",
    "< 4:3 Font Size: 46 >",
    "< 16:9 Font Size: 34 >",
    "< 4:3 Row Space: 5 >",
    "< 16:9 Row Space: 5 >",
    "",  // the default font is not among the fonts of this root
    "< Use Tezo.channels: ON (fallback) >",
    "< Use Tezo.audio: ON  ",
    "  External Search: Language + ServiceID >",
    "  Autostart Mode: Daemon and Tezo >",
    "WebLogin: sunfleck",
    "WebPassword: *** TOP SECRET ***",
    "WebPort: 80",
    "  Teletext colours: OFF >",
    "< Find pages on air: ON  ",
    "< DVB Subtitles: ON (when no Teletext) >",
    "< Subtitle delay 0.0 s >",
};

TEST_F(SettingsDialogTest, OpensWithARowPerSettingLineInFileOrder)
{
    Open(DefaultSettingsFile());
    const ScreenView view = Snapshot();
    // The empty SecondLanguage line has no word to read, so it has no row.
    EXPECT_EQ(view.rows, kDefaultRows);
    // The list opens on its first row, and that row's help names the setting and the keys that
    // change it.
    EXPECT_EQ(view.current, 0);
    EXPECT_EQ(view.currentHelp, "SubtitleType (left, right)");
    const std::map<std::string, std::string> buttons = {
        {"red", "Disable"}, {"green", "Kill"}, {"yellow", "Restart"}, {"blue", "Save"}};
    // The red label reads Disable because this root has no flag file.
    EXPECT_EQ(view.buttons, buttons);
}

TEST_F(SettingsDialogTest, WithoutSettingsFileShowsOnlyTheNotice)
{
    OpenWithoutFile();
    EXPECT_EQ(Snapshot().rows, std::vector<std::string>{"Could not find config file..."});
}

TEST_F(SettingsDialogTest, RedButtonLabelFollowsTheFlagFileAtOpening)
{
    // The flag file is created before the dialog opens, so the label is decided from it at
    // opening.
    root.WriteFile("/tmp/.Tezo_Disable", "");
    Open(DefaultSettingsFile());
    EXPECT_EQ(Snapshot().buttons["red"], "Enable");
}

TEST_F(SettingsDialogTest, RedTwiceCreatesThenRemovesTheFlagFile)
{
    Open(DefaultSettingsFile());
    ASSERT_FALSE(FlagFileExists());

    PressKeys({"red"});
    // The key is handled on the GUI thread after PressKeys returns, so the file is polled for.
    EXPECT_TRUE(WaitUntil([&] { return FlagFileExists(); }, 10000)) << "the flag file was not created";
    EXPECT_EQ(Snapshot().buttons["red"], "Enable");

    PressKeys({"red"});
    EXPECT_TRUE(WaitUntil([&] { return !FlagFileExists(); }, 10000)) << "the flag file was not removed";
    EXPECT_EQ(Snapshot().buttons["red"], "Disable");
    // Both presses appear in the log as commands, in the order they were pressed.
    EXPECT_EQ(Commands(), "touch /tmp/.Tezo_Disable\nrm /tmp/.Tezo_Disable\n");
}

TEST_F(SettingsDialogTest, BlueWithoutSettingsFileWritesEveryKeyRestartsAndCloses)
{
    OpenWithoutFile();
    SaveAndWaitClosed();
    // Every value the file did not give is the worker's own default.
    EXPECT_EQ(SettingsFile(), DefaultSettingsFile());
    // Saving sends USR1 then USR2, the same pair the yellow button sends.
    EXPECT_EQ(Commands(), "killall -USR1 Tezo\nkillall -USR2 Tezo\n");
}

TEST_F(SettingsDialogTest, ExitClosesWithoutSavingOrSignalling)
{
    const std::string file = DefaultSettingsFile();
    Open(file);
    // Right and left change the first two rows, but exit discards them: the file stays as written
    // and no command runs.
    PressKeys({"right", "down", "left", "exit"});
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(SettingsFile(), file);
    EXPECT_EQ(Commands(), "");
}

TEST_F(SettingsDialogTest, WorkerButtonsSignalAndKeepTheDialogOpen)
{
    struct Case {
        const char* key;
        const char* commands;
    };
    const Case cases[] = {
        {"green", "killall -USR1 Tezo\n"},
        {"yellow", "killall -USR1 Tezo\nkillall -USR2 Tezo\n"},
    };
    Open(DefaultSettingsFile());
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        PressKeys({c.key});
        // The log grows across presses, so each case expects its commands appended to those of the
        // cases before it.
        expected += c.commands;
        EXPECT_TRUE(WaitUntil([&] { return Commands() == expected; }, 10000)) << Commands();
        EXPECT_TRUE(WaitForTopTitle(kDialogTitle));
    }
    // No run finished, which shows that both buttons kept the dialog open.
    EXPECT_EQ(FinishedPluginRuns(), runsBefore);
    EXPECT_EQ(SettingsFile(), DefaultSettingsFile());
}

TEST_F(SettingsDialogTest, OpeningTwiceShowsTheFileAsItIsNow)
{
    // Each opening reads the file again, so a second opening shows 4 even though the first showed
    // 3.
    Open("RecDelay 3\n");
    EXPECT_EQ(Snapshot().rows, std::vector<std::string>{"< Recording Delay 3 sec >"});
    PressKeys({"exit"});
    ASSERT_TRUE(WaitClosed());
    // Counted again after the first run closed, so that WaitClosed in TearDown waits for the
    // second run.
    runsBefore = FinishedPluginRuns();
    Open("RecDelay 4\n");
    EXPECT_EQ(Snapshot().rows, std::vector<std::string>{"< Recording Delay 4 sec >"});
}

// The dialog on the default file: frame and title, the list with its first row current,
// the colour block of the colour rows and the four buttons with their key symbols.
TEST_F(SettingsDialogTest, LooksAsTheGoldenPicture)
{
    Open(DefaultSettingsFile());
    // The window's rectangle in screen pixels, with its frame.
    const int x = 98, y = 64, width = 524, height = 414;  // the window with its frame
    IndexedImage shot;
    shot.width = width;
    shot.height = height;
    ASSERT_TRUE(GrabScreen(x, y, width, height, &shot.pixels));
    const std::string golden = std::string(TEZO_SOURCE_DIR) + "/plugin/tests/golden/settings_dialog.png";
    // With TEZO_UPDATE_GOLDEN set, the shot is first written as the golden picture, so the
    // comparison after it passes and the run only refreshes the file.
    if (getenv("TEZO_UPDATE_GOLDEN") != nullptr) {
        uint8_t map[256][4];
        DefaultOsdColourMap(map);
        for (int i = 0; i < 256; i++) {
            memcpy(shot.colourMap[i], map[i], 3);
            // The fourth byte is stored as 255 minus the OSD map's value, so 0 becomes 255 and 255
            // becomes 0.
            shot.colourMap[i][3] = uint8_t(255 - map[i][3]);
        }
        ASSERT_EQ(WritePng(golden.c_str(), shot), 0);
    }
    IndexedImage expected;
    ASSERT_EQ(ReadPng(golden.c_str(), &expected), 0);
    // Both sizes must match before the pixels are compared index by index.
    ASSERT_EQ(expected.width, width);
    ASSERT_EQ(expected.height, height);
    int differing = 0;
    for (size_t i = 0; i < shot.pixels.size(); i++)
        differing += shot.pixels[i] != expected.pixels[i];
    EXPECT_EQ(differing, 0) << "pixels differ from " << golden << " (TEZO_UPDATE_GOLDEN=1 rewrites it)";
}

}  // namespace
