// The rows of the settings dialog: what a settings line shows, how left, right and OK change
// it, and what the blue button then writes for the worker to read.
#include <dirent.h>
#include <gtest/gtest.h>

#include "plugin/tests/dialog_fixture.h"
#include "tests/support/process.h"

namespace {

// A substring search used by every saved-file check below.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string Repeat(char c, size_t count)
{
    return std::string(count, c);
}

// 20,000 lines that take turns between two values of two keys.
std::string RepeatedLines()
{
    // Ten thousand turns of two lines each make 20,000 lines. The last turn, i = 9999, is odd, so
    // the file ends with RecDelay 4 and WebLogin admin, which the one-row-per-key case expects to
    // see.
    std::string lines;
    for (int i = 0; i < 10000; i++)
        lines += i % 2 == 0 ? "RecDelay 3\nWebLogin root\n" : "RecDelay 4\nWebLogin admin\n";
    return lines;
}

// Each case opens its own file and closes with exit, so nothing is saved and every case starts
// from its file alone.
TEST_F(SettingsDialogTest, SettingLinesBecomeRows)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> rows;
    };
    // Out-of-range values are cut to the nearest end of a row's choices: RecDelay 25 shows 10, -3
    // shows 0, and SubtitleDelay 99 in tenths shows 5.0 s. TextColor 0x1f reads as 31, and
    // OutlineColor 031 reads as octal, 25. A value that matches no choice, such as FontSize 63 or
    // StartYPos 5, leaves the row's text empty.
    const Case cases[] = {
        {"delay above the range is cut to its last choice", "RecDelay 25\n", {"< Recording Delay 10 sec  "}},
        {"delay below the range is cut to its first choice", "RecDelay -3\n", {"  Recording Delay 0 sec >"}},
        {"terminology code", "Language fra\n", {"< First Language: French >"}},
        {"unknown code shows the first language", "Language xyz\n", {"  First Language: Swedish >"}},
        {"value without a choice shows nothing", "FontSize 63\n", {""}},
        {"position off the grid shows nothing", "StartYPos 5\n", {""}},
        {"hexadecimal and octal numbers",
         "TextColor 0x1f\nOutlineColor 031\n",
         {"< Text Color: 31 >", "< Outline: 25 >"}},
        {"a key twice keeps one row with the later value", "RecDelay 2\nRecDelay 3\n", {"< Recording Delay 3 sec >"}},
        {"a later value without a choice empties the row", "FontSize 20\nFontSize 63\n", {""}},
        {"twenty thousand repeated lines are one row each",
         RepeatedLines(),
         {"< Recording Delay 4 sec >", "WebLogin: admin"}},
        {"a number past the int range is cut like the box reads it",
         "RecDelay 4294967297\n",
         {"< Recording Delay 10 sec  "}},
        {"a long line is read in pieces of 99", "#" + Repeat('x', 98) + "RecDelay 3\n", {"< Recording Delay 3 sec >"}},
        {"a key cut by the piece boundary is lost", "#" + Repeat('x', 95) + "RecDelay 4\n", {}},
        {"the password is never shown", "WebPassword hunter2\n", {"WebPassword: *** TOP SECRET ***"}},
        {"a font size line is no font line", "FontSize 20 \n", {"< 4:3 Font Size: 20 >"}},
        {"comments and other keys are skipped", "# RecDelay 3\nsubtiletype 5\nColour 3\n", {}},
        {"teletext colours on", "UseTeletextColors 1\n", {"< Teletext colours: ON  "}},
        {"teletext colours off", "UseTeletextColors 0\n", {"  Teletext colours: OFF >"}},
        {"a delay below a second keeps its sign", "SubtitleDelay -5\n", {"< Subtitle delay -0.5 s >"}},
        {"a delay past the range is cut to its last choice", "SubtitleDelay 99\n", {"< Subtitle delay 5.0 s  "}},
        {"a delay of whole seconds", "SubtitleDelay -20\n", {"< Subtitle delay -2.0 s >"}},
    };
    // The long-line cases count characters. "#" plus 98 x's is 99 characters, so the first piece
    // holds only the comment and the next begins with RecDelay 3. With 95 x's, the first 99
    // characters end in "Rec" and the next piece begins with "Delay 4"; neither is a known key, so
    // there is no row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each opening, so WaitClosed waits for this case's run and not an earlier
        // one.
        runsBefore = FinishedPluginRuns();
        // Keys are matched as written: the lowercase subtiletype, Colour and a commented-out
        // RecDelay give no rows. A FontSize line is not taken for the Font key it begins with.
        Open(c.file);
        // A key given twice keeps one row showing the later value. An unknown language code shows
        // the first language in the list.
        EXPECT_EQ(Snapshot().rows, c.rows);
        // Exit closes without saving, so the next case's Open writes a fresh file and nothing from
        // this one carries over.
        PressKeys({"exit"});
        ASSERT_TRUE(WaitClosed());
    }
}

// Each case ends with blue, so the row checked on screen and the line in the saved file come from
// the same keys.
TEST_F(SettingsDialogTest, KeysOnARowChangeWhatIsSaved)
{
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> keys;
        const char* row;    // the row after the keys
        const char* saved;  // the line written for it
    };
    // With no keys pressed, StartYPos 5, which has no choice, is written back as read, while
    // RecDelay 25 is saved as its cut choice, 10. A language read as fra stays fra until the row
    // changes: right then left lands on French again but writes fre, the choice's own code.
    // Language english is written back cut to eng.
    const Case cases[] = {
        {"an unchanged odd value is written back", "StartYPos 5\n", {}, "", "StartYPos 5\n"},
        {"the code read stays until the row changes",
         "Language fra\n",
         {},
         "< First Language: French >",
         "Language fra\n"},
        {"a changed language is written in its own code",
         "Language fra\n",
         {"right", "left"},
         "< First Language: French >",
         "Language fre\n"},
        {"right from no choice takes the first", "FontSize 63\n", {"right"}, "  4:3 Font Size: 5 >", "FontSize 5\n"},
        {"left from no choice takes the last", "FontSize 63\n", {"left"}, "< 4:3 Font Size: 64  ", "FontSize 64\n"},
        {"the sizes skip 63", "FontSize 62\n", {"right"}, "< 4:3 Font Size: 64  ", "FontSize 64\n"},
        {"the row spaces skip 19", "WideRowSpace 18\n", {"right"}, "< 16:9 Row Space: 20  ", "WideRowSpace 20\n"},
        {"right on the last choice stays", "RecDelay 10\n", {"right"}, "< Recording Delay 10 sec  ", "RecDelay 10\n"},
        {"left on the first choice stays", "SubtileType 2\n", {"left"}, "  SubtitleType: Normal >", "SubtileType 2\n"},
        {"the cut delay is what is saved", "RecDelay 25\n", {}, "< Recording Delay 10 sec  ", "RecDelay 10\n"},
        {"a later line without a choice is written back", "FontSize 20\nFontSize 63\n", {}, "", "FontSize 63\n"},
        {"a colour steps by one",
         "BackgroundColor 26\n",
         {"right", "right"},
         "< Background: 28 >",
         "BackgroundColor 28\n"},
        {"second language", "SecondLanguage dan\n", {"right"}, "< Second Language: Finnish >", "SecondLanguage fin\n"},
        {"a long code is cut to three letters",
         "Language english\n",
         {},
         "< First Language: English >",
         "Language eng\n"},
        {"teletext colours switched on",
         "UseTeletextColors 0\n",
         {"right"},
         "< Teletext colours: ON  ",
         "UseTeletextColors 1\n"},
        {"pages on air switched off", "UseOnAirPages 1\n", {"left"}, "  Find pages on air: OFF >", "UseOnAirPages 0\n"},
        {"DVB subtitles before teletext",
         "UseDvbSubtitles 1\n",
         {"right"},
         "< DVB Subtitles: ON (before Teletext)  ",
         "UseDvbSubtitles 2\n"},
        {"subtitles a tenth earlier, through zero",
         "SubtitleDelay 1\n",
         {"left", "left"},
         "< Subtitle delay -0.1 s >",
         "SubtitleDelay -1\n"},
    };
    // From no choice, right takes the first choice (FontSize 5) and left the last (64). The size
    // choices go 62 then 64 and the row spaces 18 then 20. SubtitleDelay counts tenths: 1, then
    // left twice, goes 0.1, 0.0, -0.1 and saves -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runsBefore = FinishedPluginRuns();
        Open(c.file);
        // Keys are posted without waiting; the wait below gives the GUI thread time to apply them.
        PressKeys(c.keys);
        ScreenView view;
        // Every file here has a single line, so the dialog must show exactly one row; on timeout
        // the message shows the last row seen.
        EXPECT_TRUE(
            WaitForView([&](const ScreenView& v) { return v.rows.size() == 1 && v.rows[0] == c.row; }, 5000, &view))
            << "row reads \"" << (view.rows.empty() ? "" : view.rows[0]) << "\"";
        SaveAndWaitClosed();
        // The leading newline makes the line match only from the start of a line, so FontSize 5
        // cannot be found inside WideFontSize 5. The check therefore also expects another line to
        // come before it in the saved file.
        EXPECT_TRUE(Contains(SettingsFile(), std::string("\n") + c.saved)) << SettingsFile();
    }
}

// Scrolling through every row and saving writes back every value as the file had it, also
// those no choice shows.
TEST_F(SettingsDialogTest, MovingThroughTheRowsChangesNothing)
{
    // Makes the font folder hold only a directory; directories are not font choices, so the
    // missing font matches nothing.
    root.MakeDirs("/share/fonts/folder.ttf");
    // Each value is one the earlier cases show with no choice or out of range, such as FontSize
    // 63, WideRowSpace 19, StartYPos 5 and Language xyz.
    const std::string file =
        "FontSize 63\nLanguage xyz\nSecondLanguage fra\nSubtileType 7\nStartYPos 5\nTextColor 300\n"
        "Font /share/fonts/missing.ttf\nOutlineSize 0\nWideRowSpace 19\n";
    Open(file);
    // Nine lines give nine rows: each key gets a row even when it shows empty.
    EXPECT_EQ(Snapshot().rows.size(), 9u);
    // Nine downs, then nine ups, visit every row and come back to the first without pressing left
    // or right.
    std::vector<std::string> keys(9, "down");
    keys.insert(keys.end(), 9, "up");
    PressKeys(keys);
    SaveAndWaitClosed();
    // Each original line must appear whole in the saved file, so merely visiting a row has not
    // replaced its value with a choice.
    for (const std::string& line : SplitLines(file))
        EXPECT_TRUE(Contains(SettingsFile(), "\n" + line + "\n")) << line << "\n" << SettingsFile();
}

// The input window refuses blanks and control characters: a newline typed into the password
// cannot start a settings line of its own.
TEST_F(SettingsDialogTest, TypedTextStaysOneWord)
{
    Open("WebPassword vole\nFont /share/fonts/pakenham.ttf\n");
    SelectRow("WebPassword");
    PressKeys({"ok"});
    ASSERT_TRUE(WaitForTopTitle("Enter WebIF Password:"));
    // The text holds a newline, blanks, a tab and DEL. The field drops each of them and keeps the
    // rest joined, so s3cretFont/etc/passwd is the expected password.
    TypeText("s3cret\nFont /etc/passwd\t\x7f");
    PressKeys({"green"});
    ASSERT_TRUE(WaitForTopTitle(kDialogTitle));
    SaveAndWaitClosed();
    const SettingsRecord saved = ReadBack();
    EXPECT_STREQ(saved.WebPassword, "s3cretFont/etc/passwd");
    EXPECT_STREQ(saved.Font, "/share/fonts/pakenham.ttf");
    // Exactly one Font line: the typed text did not add a second one after the password.
    EXPECT_EQ(CountOccurrences(SettingsFile(), "\nFont "), 1) << SettingsFile();
}

TEST_F(SettingsDialogTest, FontRowOffersTheFontsOfBothFoldersInOrder)
{
    // Two fonts in each folder, plus readme.txt, which lacks .ttf and is no choice.
    for (const char* font : {"/share/fonts/b.ttf", "/share/fonts/a.ttf", "/var/share/fonts/d.ttf",
                             "/var/share/fonts/c.ttf", "/share/fonts/readme.txt"})
        root.WriteFile(font, "");
    root.MakeDirs("/var/share/fonts/folder.ttf");  // only regular files are fonts
    // Within a folder the order is the directory's.
    std::vector<std::string> expected;
    // The expected list is built with readdir and the same two conditions, .ttf in the name and a
    // regular file, so it follows whatever order the file system returns.
    for (const char* folder : {"/share/fonts/", "/var/share/fonts/"}) {
        DIR* dir = opendir(root.Path(folder).c_str());
        ASSERT_NE(dir, nullptr);
        while (const dirent* entry = readdir(dir))
            if (Contains(entry->d_name, ".ttf") && entry->d_type == DT_REG)
                expected.push_back(std::string(folder) + entry->d_name);
        closedir(dir);
    }
    // Four fonts: the .txt file and the directory named folder.ttf are left out.
    ASSERT_EQ(expected.size(), 4u);

    Open("Font /share/fonts/missing.ttf\n");
    // The missing font matches no choice, so the row starts empty and the first right takes the
    // first choice.
    EXPECT_EQ(Snapshot().rows, std::vector<std::string>{""});
    // The first choice has no left arrow and the last has no right arrow; the two between have
    // both.
    const std::vector<std::string> rows = {"  Font: " + expected[0] + " >", "< Font: " + expected[1] + " >",
                                           "< Font: " + expected[2] + " >", "< Font: " + expected[3] + "  "};
    for (const std::string& row : rows) {
        PressKeys({"right"});
        ScreenView view;
        EXPECT_TRUE(
            WaitForView([&](const ScreenView& v) { return v.rows == std::vector<std::string>{row}; }, 5000, &view))
            << "expected " << row;
    }
    SaveAndWaitClosed();
    // After four rights the last font is current and is saved by its full path.
    EXPECT_TRUE(Contains(SettingsFile(), "\nFont " + expected[3] + "\n"));
}

// OK on a colour row asks whether to take the skin's colour of the window.
TEST_F(SettingsDialogTest, ColourQuestionTakesTheSkinColourOnlyOnOk)
{
    struct Case {
        const char* row;
        const char* title;
        std::vector<std::string> answer;
        const char* saved;
    };
    // The cases expect OK at once to take the skin colour (31 for text, 17 for the background) and
    // right then OK to keep the file's 40. Exit on the background question also gives 17.
    const Case cases[] = {
        {"Text Color", "Text Color", {"ok"}, "TextColor 31\n"},
        {"Text Color", "Text Color", {"right", "ok"}, "TextColor 40\n"},
        {"Background:", "Background Color", {"ok"}, "BackgroundColor 17\n"},
        {"Background:", "Background Color", {"right", "ok"}, "BackgroundColor 40\n"},
        {"Background:", "Background Color", {"exit"}, "BackgroundColor 17\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " answered with " + c.answer.back());
        runsBefore = FinishedPluginRuns();
        // Both colours start at 40, away from the skin values, so a skin colour that was taken
        // shows in the saved line.
        Open("TextColor 40\nBackgroundColor 40\n");
        SelectRow(c.row);
        PressKeys({"ok"});
        // The question window's title names the colour, Text Color or Background Color, and that
        // is how its opening is detected.
        ASSERT_TRUE(WaitForTopTitle(c.title));
        PressKeys(c.answer);
        // Waiting for the dialog's title again makes sure the question has closed before blue is
        // pressed.
        ASSERT_TRUE(WaitForTopTitle(kDialogTitle));
        SaveAndWaitClosed();
        EXPECT_TRUE(Contains(SettingsFile(), std::string("\n") + c.saved)) << SettingsFile();
    }
}

TEST_F(SettingsDialogTest, PortWindowTakesAtMostFiveDigits)
{
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string text;
        const char* input;  // what the field shows before leaving
        const char* leave;
        const char* port;
    };
    // The field starts with the port 80. Digits are appended, letters are refused, and the field
    // holds at most five characters: 80 plus 1, 2 and 3 makes 80123, after which a, 4, 5 and 6 are
    // dropped. Each left removes one character, so two lefts empty the field. An empty field left
    // with green keeps 80, and exit keeps 80 whatever was typed.
    const Case cases[] = {
        {"digits after the port, letters refused", {"1", "2"}, "3a456", "80123", "green", "80123"},
        {"a new port", {"left", "left", "8", "0", "8", "1"}, "", "8081", "green", "8081"},
        {"nothing typed keeps the port", {"left", "left"}, "", "", "green", "80"},
        {"exit keeps the port", {"left", "9"}, "", "89", "exit", "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runsBefore = FinishedPluginRuns();
        Open("WebPort 80\n");
        PressKeys({"ok"});
        ASSERT_TRUE(WaitForTopTitle("Enter WebIF Port:"));
        EXPECT_EQ(Snapshot().input, "80");
        PressKeys(c.keys);
        // Digit keys and typed text feed the same field; the text is posted after the keys.
        TypeText(c.text);
        ScreenView view;
        EXPECT_TRUE(WaitForView([&](const ScreenView& v) { return v.input == c.input; }, 5000, &view))
            << "field shows " << view.input;
        PressKeys({c.leave});
        ASSERT_TRUE(WaitForTopTitle(kDialogTitle));
        // The row must show the port before saving, and the saved line must match it.
        EXPECT_EQ(Snapshot().rows, std::vector<std::string>{std::string("WebPort: ") + c.port});
        SaveAndWaitClosed();
        EXPECT_TRUE(Contains(SettingsFile(), std::string("\nWebPort ") + c.port + "\n")) << SettingsFile();
    }
}

TEST_F(SettingsDialogTest, PasswordIsStoredButNeverShown)
{
    Open("WebPassword vole\n");
    PressKeys({"ok"});
    ASSERT_TRUE(WaitForTopTitle("Enter WebIF Password:"));
    EXPECT_EQ(Snapshot().input, "");  // the stored one is not offered
    TypeText("s3cret");
    PressKeys({"green"});
    ASSERT_TRUE(WaitForTopTitle(kDialogTitle));
    // The row masks any password with the same text.
    EXPECT_EQ(Snapshot().rows, std::vector<std::string>{"WebPassword: *** TOP SECRET ***"});
    SaveAndWaitClosed();
    // ReadBack shows that the typed password reached the file in place of vole.
    EXPECT_STREQ(ReadBack().WebPassword, "s3cret");
}

TEST_F(SettingsDialogTest, LoginLongerThanItsFieldIsCut)
{
    Open("WebLogin sunfleck\n");
    PressKeys({"ok"});
    ASSERT_TRUE(WaitForTopTitle("Enter WebIF Login:"));
    EXPECT_EQ(Snapshot().input, "sunfleck");
    // Forty more letters after the eight already there; only the first 31 characters are kept, so
    // 23 of the y's survive.
    TypeText(Repeat('y', 40));
    PressKeys({"green"});
    ASSERT_TRUE(WaitForTopTitle(kDialogTitle));
    const std::string login = "sunfleck" + Repeat('y', 23);  // 31 characters
    EXPECT_EQ(Snapshot().rows, std::vector<std::string>{"WebLogin: " + login});
    SaveAndWaitClosed();
    EXPECT_EQ(ReadBack().WebLogin, login);
}

// What the dialog saves is exactly what the worker then reads.
TEST_F(SettingsDialogTest, SavedSettingsReadBackByTheWorker)
{
    Open(DefaultSettingsFile());
    // Each comment names the row the keys reach and the choice they leave. The downs that pass
    // rows without a comment skip the colour rows, the 4:3 row space and the empty font row.
    PressKeys({"right",                                    // SubtitleType: Hearing Impaired
               "down",  "right",                           // First Language: French
               "down",  "left",                            // Recording Delay 1 sec
               "down",  "right", "right",                  // Suspend while recording: Kill
               "down",  "left",                            // 4:3 Start Y position: -10
               "down",  "right",                           // 16:9 Start Y position: -40
               "down",  "left",                            // Start X position: 50
               "down",  "left",                            // Center Text: OFF
               "down",  "down",  "down",  "down", "left",  // Outline Size: 1
               "down",  "right",                           // Use Background and Outline
               "down",  "right",                           // 4:3 Font Size: 47
               "down",  "left",                            // 16:9 Font Size: 33
               "down",  "down",  "right",                  // 16:9 Row Space: 6
               "down",  "down",  "left",                   // Use Tezo.channels: OFF
               "down",  "left",                            // Use Tezo.audio: OFF
               "down",  "right",                           // External Search: ServiceID only
               "down",  "right"});                         // Autostart Mode: Daemon only
    // Starts from the defaults and sets only what the keys changed, so unchanged keys compare
    // equal.
    SettingsRecord expected;
    SetDefaultSettings(&expected);
    expected.SubtileType = 5;
    // The changed language is written in the choice's own code, fre.
    CopySettingText(expected.Language, sizeof expected.Language, "fre");
    expected.RecDelay = 1;
    expected.SuspendWhileRecording = 2;
    expected.StartYPos = -10;
    expected.WideStartYPos = -40;
    expected.StartXPos = 50;
    expected.CenterText = 0;
    expected.OutlineSize = 1;
    expected.UseBackground = 2;
    expected.FontSize = 47;
    expected.WideFontSize = 33;
    expected.WideRowSpace = 6;
    expected.UseExternalChannels = 0;
    expected.UseExternalAudio = 0;
    expected.ExternalSearchMode = 1;
    expected.AutostartMode = 1;
    ScreenView view;
    // Row 21 is Autostart Mode, reached after 21 downs. Seeing it current shows the keys up to
    // there have been applied; blue is posted behind the final right.
    ASSERT_TRUE(WaitForView([](const ScreenView& v) { return v.current == 21; }, 5000, &view));
    SaveAndWaitClosed();
    // Both sides go through SettingsFileText, so the whole record is compared and a failure prints
    // it as file text.
    EXPECT_EQ(SettingsFileText(ReadBack()), SettingsFileText(expected));
}

}  // namespace
