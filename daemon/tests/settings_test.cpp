// The settings file as Tezo reads it, and the layout the plug-in writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daemon/settings.h"
#include "tests/support/settings_text.h"
#include "tests/support/test_root.h"

namespace {

// The return value of LoadConfigs together with everything it wrote to stderr.
struct Loaded {
    int result;
    std::string log;
};

// A null content writes no file, which lets a test check the missing-file path.
Loaded LoadFile(const TestRoot& root, const std::string* content)
{
    if (content != nullptr)
        root.WriteFile(TEZO_CONF_PATH, *content);
    // Settings is global, so it is reset first; values from an earlier case cannot leak into this
    // one.
    SetDefaultSettings(&Settings);
    // Capturing only around the call keeps the log to LoadConfigs' own messages.
    testing::internal::CaptureStderr();
    Loaded loaded;
    loaded.result = LoadConfigs();
    loaded.log = testing::internal::GetCapturedStderr();
    return loaded;
}

TEST(LoadConfigs, MissingFileKeepsTheDefaults)
{
    TestRoot root;
    const Loaded loaded = LoadFile(root, nullptr);
    EXPECT_EQ(loaded.result, -1);
    // The warning has no trailing newline, so the expected string must not end with one.
    EXPECT_EQ(loaded.log, "LoadConfigs()\nTezoApp: WARNING...no config file. Use defaults!");
    SettingsRecord defaults;
    SetDefaultSettings(&defaults);
    // memcmp compares every byte, including unused bytes of the text fields. This only passes if
    // SetDefaultSettings fills the whole record the same way each time.
    EXPECT_EQ(memcmp(&Settings, &defaults, sizeof defaults), 0);
    EXPECT_STREQ(Settings.WebLogin, "sunfleck");
    EXPECT_STREQ(Settings.WebPassword, "vole");
    EXPECT_STREQ(Settings.Language, "eng");
    EXPECT_STREQ(Settings.SecondLanguage, "");
    EXPECT_STREQ(Settings.Font, "/share/fonts/pakenham.ttf");
    EXPECT_EQ(Settings.WideStartYPos, -50);
    EXPECT_EQ(Settings.UseTeletextColors, 0) << "a file from before the key draws as it always did";
    EXPECT_EQ(Settings.UseOnAirPages, 1);
    EXPECT_EQ(Settings.UseDvbSubtitles, 1);
    EXPECT_EQ(Settings.SubtitleDelay, 0);
}

struct NumberCase {
    const char* name;
    const char* file;
    // A pointer to an int32_t member lets one table check any numeric field. An empty expectedLog
    // means no line was recognised.
    int32_t SettingsRecord::*field;
    int32_t expected;
    const char* expectedLog;  // the log after "LoadConfigs()\n"
};

// Numbers accept an octal or hex prefix: "031" is 3*8+1 = 25 and "0x1f" is 31. Out-of-range values
// saturate to INT32_MAX or INT32_MIN. OutlineSize is clamped to 0..3, and 0 is kept but still
// reported as invalid. 4294967297 is 2^32+1, which would be 1 if cut to 32 bits but clamps to 3.
// When a key repeats, both lines are logged and the last wins. Log names can differ from file
// keys: StartYPos logs as confStartY and WideFontSize as confFontSize2.
const NumberCase kNumberCases[] = {
    {"octal", "TextColor 031\n", &SettingsRecord::TextColor, 25, "confTextColor=25\n"},
    {"hexadecimal", "TextColor 0x1f\n", &SettingsRecord::TextColor, 31, "confTextColor=31\n"},
    {"negative", "StartYPos -40\n", &SettingsRecord::StartYPos, -40, "confStartY=-40\n"},
    {"later key wins", "RecDelay 3\nRecDelay 7\n", &SettingsRecord::RecDelay, 7, "confRecDelay=3\nconfRecDelay=7\n"},
    {"trailing text ignored", "WebPort 8080 # the box\n", &SettingsRecord::WebPort, 8080, "confWebPort=8080\n"},
    {"no blank needed", "RowSpace9\n", &SettingsRecord::RowSpace, 9, "confRowSpace=9\n"},
    {"wrong case ignored", "fontsize 20\nFONTSIZE 20\n", &SettingsRecord::FontSize, 46, ""},
    {"comment ignored", "# FontSize 20\n", &SettingsRecord::FontSize, 46, ""},
    {"key without value ignored", "WebPort\nWebPort x\n", &SettingsRecord::WebPort, 80, ""},
    {"outline 0 kept with message", "OutlineSize 0\n", &SettingsRecord::OutlineSize, 0,
     "confOutlineSize invalid value.\nconfOutlineSize=0\n"},
    {"outline 7 clamped to 3", "OutlineSize 7\n", &SettingsRecord::OutlineSize, 3,
     "confOutlineSize invalid value.\nconfOutlineSize=3\n"},
    {"outline -2 clamped to 0", "OutlineSize -2\n", &SettingsRecord::OutlineSize, 0,
     "confOutlineSize invalid value.\nconfOutlineSize=0\n"},
    {"outline 3 kept", "OutlineSize 3\n", &SettingsRecord::OutlineSize, 3, "confOutlineSize=3\n"},
    {"past the int range saturates as on the box", "WebPort 99999999999\n", &SettingsRecord::WebPort, INT32_MAX,
     "confWebPort=2147483647\n"},
    {"below the int range saturates", "StartYPos -4294967297\n", &SettingsRecord::StartYPos, INT32_MIN,
     "confStartY=-2147483648\n"},
    {"past every 64-bit number too", "RecDelay 123456789012345678901234567890\n", &SettingsRecord::RecDelay, INT32_MAX,
     "confRecDelay=2147483647\n"},
    {"hexadecimal past the range", "TextColor 0x100000001\n", &SettingsRecord::TextColor, INT32_MAX,
     "confTextColor=2147483647\n"},
    {"outline past the range is clamped, not wrapped to 1", "OutlineSize 4294967297\n", &SettingsRecord::OutlineSize, 3,
     "confOutlineSize invalid value.\nconfOutlineSize=3\n"},
    {"wide keys", "WideFontSize 30\n", &SettingsRecord::WideFontSize, 30, "confFontSize2=30\n"},
    {"teletext colours", "UseTeletextColors 1\n", &SettingsRecord::UseTeletextColors, 1, "confUseTeletextColors=1\n"},
    {"on-air pages off", "UseOnAirPages 0\n", &SettingsRecord::UseOnAirPages, 0, "confUseOnAirPages=0\n"},
    {"a file of an older plug-in keeps on-air pages on", "WebPort 80\n", &SettingsRecord::UseOnAirPages, 1,
     "confWebPort=80\n"},
    {"DVB subtitles never", "UseDvbSubtitles 0\n", &SettingsRecord::UseDvbSubtitles, 0, "confUseDvbSubtitles=0\n"},
    {"subtitles half a second early", "SubtitleDelay -5\n", &SettingsRecord::SubtitleDelay, -5,
     "confSubtitleDelay=-5\n"},
    {"a file of an older plug-in keeps DVB subtitles as the fallback", "WebPort 80\n", &SettingsRecord::UseDvbSubtitles,
     1, "confWebPort=80\n"},
    {"subtitle type key spelling", "SubtileType 5\nSubtitleType 2\n", &SettingsRecord::SubtileType, 5,
     "confSubtitleType=5\n"},
};

// Holds no state; each case builds its own root.
class NumberSettings : public testing::TestWithParam<NumberCase> {};

// The result is 0 whenever the file exists, even if no line was recognised, as in the comment-only
// case.
TEST_P(NumberSettings, ReadAsTheReaderDoes)
{
    TestRoot root;
    const std::string file = GetParam().file;
    const Loaded loaded = LoadFile(root, &file);
    EXPECT_EQ(loaded.result, 0);
    EXPECT_EQ(Settings.*(GetParam().field), GetParam().expected);
    EXPECT_EQ(loaded.log, std::string("LoadConfigs()\n") + GetParam().expectedLog);
}

// Test names may hold only letters, digits and '_', so every other character becomes '_'; "later
// key wins" becomes "later_key_wins".
INSTANTIATE_TEST_SUITE_P(Table, NumberSettings, testing::ValuesIn(kNumberCases),
                         [](const testing::TestParamInfo<NumberCase>& testInfo) {
                             std::string name = testInfo.param.name;
                             // isalnum on a negative char is undefined behaviour, so the character
                             // is cast to unsigned char first.
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The cuts show the field sizes: "francais" becomes "fra" (three characters and a terminator), and
// 40 L's become 31. Punctuation is kept, and the "# Font size" line is ignored.
TEST(LoadConfigs, TextValues)
{
    TestRoot root;
    const std::string file =
        "Font /var/share/fonts/my font.ttf\n"
        "FontSize 40\n"
        "# Font size, NOT height in pixels! If you change font test these out\n"
        "Language swe\nLanguage ger\n"
        "SecondLanguage francais\n"
        "WebLogin " +
        std::string(40, 'L') +
        "\n"
        "WebPassword p@ss:w/rd'\n";
    const Loaded loaded = LoadFile(root, &file);
    EXPECT_STREQ(Settings.Font, "/var/share/fonts/my") << "the value ends at the first blank";
    EXPECT_EQ(Settings.FontSize, 40) << "a numeric FontSize line never reaches the Font pattern";
    EXPECT_STREQ(Settings.Language, "ger");
    EXPECT_STREQ(Settings.SecondLanguage, "fra") << "cut to fit its field";
    EXPECT_EQ(std::string(Settings.WebLogin), std::string(31, 'L'));
    EXPECT_STREQ(Settings.WebPassword, "p@ss:w/rd'");
    EXPECT_EQ(loaded.log,
              "LoadConfigs()\nconfFontName=/var/share/fonts/my\nconfFontSize=40\n"
              "confLanguage=swe\nconfLanguage=ger\nconfLanguage2=fra\nconfWebLogin=" +
                  std::string(31, 'L') + "\nconfWebPassword=p@ss:w/rd'\n");
}

TEST(LoadConfigs, LongLinesAreReadInPieces)
{
    TestRoot root;
    // 99 characters fill one read; the rest of the line is read as a line of its own.
    const std::string file =
        std::string(99 - 8, '#') + "RecDelay" + " 5 FontSize 22\n" + std::string(95, 'x') + "RecDelay 6\n";
    const Loaded loaded = LoadFile(root, &file);
    EXPECT_EQ(Settings.RecDelay, 2) << "a key split over two pieces is not recognised";
    EXPECT_EQ(Settings.FontSize, 46);
    EXPECT_EQ(loaded.log, "LoadConfigs()\n");

    // Here the first piece is all '#', so the second piece, "RecDelay 5", starts with the key and
    // is read.
    const std::string second = std::string(99, '#') + "RecDelay 5\n";
    const Loaded again = LoadFile(root, &second);
    EXPECT_EQ(Settings.RecDelay, 5) << "the piece after 99 characters begins with the key";
    EXPECT_EQ(again.log, "LoadConfigs()\nconfRecDelay=5\n");
}

// Lines are checked by number, starting at 1. The first 74 lines are the layout; each of the four
// newer settings then adds a blank line, a comment and its value, giving 74 + 12 = 86.
TEST(SettingsLayout, WritesTheSeventyFourLinesThenTheNewOnes)
{
    SettingsRecord s;
    SetDefaultSettings(&s);
    const std::string text = SettingsFileText(s);
    ASSERT_EQ(text.back(), '\n') << "every line ends with a newline";
    const std::vector<std::string> lines = SplitLines(text);
    // ASSERT ends the test before lines[85] could be read from a shorter vector.
    ASSERT_EQ(lines.size(), 86u);
    const std::string palette =
        "# Palette index...for a standard enigma skin 24-31 is black faded to white (i.e. shades of gray)";
    const struct {
        int number;
        std::string text;
    } expected[] = {
        {1, "##"},
        {3, "## For Tezo Version V0.80"},
        {6, ""},
        {8, "SubtileType 2"},
        {14, "SecondLanguage "},
        {22, "# Adjust these to get the subs to move a little, "},
        {24, "StartYPos 0"},
        {25, "WideStartYPos -50"},
        {26, "StartXPos 60"},
        {31, palette},
        {34, palette},
        {37, palette},
        {38, "BackgroundColor 26"},
        {48, "FontSize 46"},
        {49, "WideFontSize 34"},
        {57, "Font /share/fonts/pakenham.ttf"},
        {70, ""},
        {72, "WebLogin sunfleck"},
        {73, "WebPassword vole"},
        {74, "WebPort 80"},
        {75, ""},
        {76, "# Teletext colours: 0 - all text in TextColor, 1 - the broadcast's colours, nearest palette entry"},
        {77, "UseTeletextColors 0"},
        {78, ""},
        {79, "# Find subtitle pages on air when the stream announces none for the languages, 1-Enabled, 0-Disabled"},
        {80, "UseOnAirPages 1"},
        {81, ""},
        {82, "# DVB bitmap subtitles: 0 - Off, 1 - When Teletext has none in the languages, 2 - Before Teletext"},
        {83, "UseDvbSubtitles 1"},
        {84, ""},
        {85,
         "# Subtitle delay in tenths of a second, -50 to 50: added to when every subtitle is shown, for a "
         "broadcaster whose time stamps are off"},
        {86, "SubtitleDelay 0"},
    };
    for (const auto& line : expected)
        EXPECT_EQ(lines[line.number - 1], line.text) << "line " << line.number;
}

// Every field is given a value different from its default, written with SettingsFileText, then
// read back. memcmp shows that each field came back exactly.
TEST(SettingsLayout, ReadsBackExactlyTheWrittenValues)
{
    TestRoot root;
    SettingsRecord written;
    SetDefaultSettings(&written);
    written.SubtileType = 5;
    CopySettingText(written.Language, sizeof written.Language, "swe");
    CopySettingText(written.SecondLanguage, sizeof written.SecondLanguage, "deu");
    written.RecDelay = 10;
    written.SuspendWhileRecording = 2;
    written.StartYPos = -200;
    written.WideStartYPos = 30;
    written.StartXPos = -10;
    written.CenterText = 0;
    written.TextColor = 255;
    written.OutlineColor = 0;
    written.BackgroundColor = 7;
    written.OutlineSize = 1;
    written.UseBackground = 2;
    written.FontSize = 64;
    written.WideFontSize = 5;
    written.RowSpace = -10;
    written.WideRowSpace = 20;
    CopySettingText(written.Font, sizeof written.Font, "/var/share/fonts/Other.ttf");
    written.UseExternalChannels = 2;
    written.UseExternalAudio = 0;
    written.ExternalSearchMode = 1;
    written.AutostartMode = 1;
    CopySettingText(written.WebLogin, sizeof written.WebLogin, "root");
    CopySettingText(written.WebPassword, sizeof written.WebPassword, "dreambox");
    written.WebPort = 8080;
    written.UseTeletextColors = 1;
    written.UseOnAirPages = 0;
    // 2 is the "Before Teletext" choice described in the layout's comment line.
    written.UseDvbSubtitles = 2;
    written.SubtitleDelay = -15;

    const std::string file = SettingsFileText(written);
    const Loaded loaded = LoadFile(root, &file);
    EXPECT_EQ(loaded.result, 0);
    EXPECT_EQ(memcmp(&Settings, &written, sizeof written), 0);
    // One log line per setting, in the order the file is written, using the log names rather than
    // the file keys.
    EXPECT_EQ(loaded.log,
              "LoadConfigs()\nconfSubtitleType=5\nconfLanguage=swe\nconfLanguage2=deu\nconfRecDelay=10\n"
              "confSuspendRec=2\nconfStartY=-200\nconfStartY2=30\nconfStartX=-10\nconfCenterX=0\n"
              "confTextColor=255\nconfOutlineColor=0\nconfBackgroundColor=7\nconfOutlineSize=1\n"
              "confUseBackground=2\nconfFontSize=64\nconfFontSize2=5\nconfRowSpace=-10\nconfRowSpace2=20\n"
              "confFontName=/var/share/fonts/Other.ttf\nconfUseExternal=2\nconfUseExternalAudio=0\n"
              "confExternalSearchMode=1\nconfAutostartMode=1\nconfWebLogin=root\nconfWebPassword=dreambox\n"
              "confWebPort=8080\nconfUseTeletextColors=1\nconfUseOnAirPages=0\nconfUseDvbSubtitles=2\n"
              "confSubtitleDelay=-15\n");
}

}  // namespace
