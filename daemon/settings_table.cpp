// The settings table: one entry per key of the settings file, in the order the file is written.
#include "daemon/settings_table.h"

#include "platform/log.h"

namespace {

// Builds a multi-choice row; the choices array must end with an entry whose label is null, as
// every list below does, because the dialog has no other count of its choices.
constexpr SettingRow Choices(const char* entry, const char* help, const SettingChoice* choices)
{
    // Only kind, entry, help and label are given in braces; every later member keeps its default
    // initializer (choices null, from and to 0, step 1, clamp false), so each builder sets just
    // what its own kind uses.
    SettingRow row{SettingRowKind::Choices, entry, help, nullptr};
    row.choices = choices;
    return row;
}

// A 0/1 row whose label is the word shown before OFF or ON; help is passed through for the
// dialog's key hint.
constexpr SettingRow Switch(const char* entry, const char* help, const char* label)
{
    return SettingRow{SettingRowKind::Switch, entry, help, label};
}

// The dialog steps from..to by step and then offers extra when it is not 0: FontSize runs 5, 6 …
// 62 and then 64, and RowSpace runs -10 … 18 and then 20. The format is the label each value is
// shown with.
constexpr SettingRow Range(const char* entry, const char* help, const char* format, int from, int to, int step,
                           int extra = 0)
{
    SettingRow row{SettingRowKind::Range, entry, help, format};
    row.from = from;
    row.to = to;
    row.step = step;
    row.extra = extra;
    return row;
}

// Reuses Range with step 1 and only changes the kind, so from and to are tenths: SubtitleDelay's
// -50..50 spans five seconds each way, and 25 is shown through "%d.%d" as whole 2 and tenth 5,
// "Subtitle delay 2.5 s".
constexpr SettingRow Tenths(const char* entry, const char* help, const char* format, int from, int to)
{
    SettingRow row = Range(entry, help, format, from, to, 1);
    row.kind = SettingRowKind::Tenths;
    return row;
}

// Takes the row by value and returns the copy with clamp set, so it wraps any builder; a loaded
// value is then limited to from..to, e.g. RecDelay to 0..10.
constexpr SettingRow Clamped(SettingRow row)
{
    row.clamp = true;
    return row;
}

// A palette index always spans 0..255 by 1; the kind is changed after Range so the dialog draws a
// colour block beside the number.
constexpr SettingRow Colour(const char* entry, const char* help, const char* format)
{
    SettingRow row = Range(entry, help, format, 0, 255, 1);
    row.kind = SettingRowKind::Colour;
    return row;
}

// Adds to a colour row the dialog colour it offers to take over, with the question and window
// title asked first; only TextColor and BackgroundColor use it.
constexpr SettingRow AskingSkin(SettingRow row, SkinColour skin, const char* question, const char* title)
{
    row.skin = skin;
    row.question = question;
    row.title = title;
    return row;
}

// The label is the prefix put before each language word; loading is only given when the "Loading"
// trace's word differs from the key, as SecondLanguage's "Language2".
constexpr SettingRow Language(const char* entry, const char* help, const char* prefix, const char* loading = nullptr)
{
    SettingRow row{SettingRowKind::Language, entry, help, prefix};
    row.loading = loading;
    return row;
}

// Help stays null because it belongs to multi-choice rows only; secret keeps the value from ever
// being shown, so WebPassword's label carries no %s.
constexpr SettingRow Text(const char* entry, const char* label, const char* inputTitle, bool secret = false)
{
    SettingRow row{SettingRowKind::Text, entry, nullptr, label};
    row.inputTitle = inputTitle;
    row.secret = secret;
    return row;
}

// The worker's check for OutlineSize, stored in the entry's check pointer: 1..3 pass unchanged,
// anything else is logged and pulled to the nearer end, so 0 and -4 become 0 and 7 becomes 3.
int32_t ClampOutlineSize(int32_t size)
{
    if (size > 0 && size <= 3)
        return size;
    LogPrintf("confOutlineSize invalid value.\n");
    return size <= 0 ? 0 : 3;
}

// Shared by the three colour keys; since a non-null comment starts a new group after a blank line,
// the file repeats it above each of them.
const char kPaletteComment[] =
    "# Palette index...for a standard enigma skin 24-31 is black faded to white (i.e. shades of gray)\n";

// Each list pairs the stored value with its dialog label, ended by {0, nullptr} whose value is no
// choice; values need not be consecutive, as subtitle types 2 and 5 show.
const SettingChoice kSubtitleTypes[] = {
    {2, "SubtitleType: Normal"}, {5, "SubtitleType: Hearing Impaired"}, {0, nullptr}};
const SettingChoice kSuspendModes[] = {{0, "Suspend while recording: OFF"},
                                       {1, "Suspend while recording: Sleep"},
                                       {2, "Suspend while recording: Kill"},
                                       {0, nullptr}};
const SettingChoice kBackgroundModes[] = {
    {0, "Use Outline Only"}, {1, "Use Background Only"}, {2, "Use Background and Outline"}, {0, nullptr}};
const SettingChoice kChannelListModes[] = {{0, "Use Tezo.channels: OFF"},
                                           {1, "Use Tezo.channels: ON (fallback)"},
                                           {2, "Use Tezo.channels: ON (override)"},
                                           {0, nullptr}};
const SettingChoice kSearchModes[] = {
    {0, "External Search: Language + ServiceID"}, {1, "External Search: ServiceID only"}, {0, nullptr}};
const SettingChoice kAutostartModes[] = {
    {0, "Autostart Mode: Daemon and Tezo"}, {1, "Autostart Mode: Daemon only"}, {0, nullptr}};
const SettingChoice kDvbSubtitleModes[] = {{0, "DVB Subtitles: OFF"},
                                           {1, "DVB Subtitles: ON (when no Teletext)"},
                                           {2, "DVB Subtitles: ON (before Teletext)"},
                                           {0, nullptr}};

}  // namespace

// Fills key, pattern, offset, textSize, number and text in member order: #key makes the key always
// the field's own name, string concatenation makes the pattern "RecDelay %i" and so on, and
// textSize 0 marks the field as a number with no default text.
#define NUMBER(key, value) #key, #key " %i", offsetof(SettingsRecord, key), 0, value, nullptr
// textSize is the field's byte count (4 for Language, 256 for Font), which the store uses to cut a
// word to fit; the number default is 0 and the given text is the default.
#define TEXT(key, value) #key, #key " %s", offsetof(SettingsRecord, key), sizeof(SettingsRecord::key), 0, value

// FontSize is listed before Font because a space in a scanf pattern also matches no white space,
// so "Font %s" would read "Size" out of a FontSize line if tried first. Only OutlineSize sets the
// trailing check; every other entry keeps it null.
const SettingEntry kSettingTable[] = {
    {NUMBER(SubtileType, 2), "confSubtitleType=%d\n",
     "# Type 2 Subs, if TS supports it could be used as '5' for Hearing Impaired Subs as well... NOT TESTED!\n",
     Choices("subtitleTypeBar", "SubtitleType (left, right)", kSubtitleTypes)},
    {TEXT(Language, "eng"), "confLanguage=%s\n",
     "# Language: tested with 'swe', 'dan', 'fin', 'nor' and 'eng'. NOT TESTED but implemented: german = 'deu' or "
     "'ger'\n",
     Language("languageBar", "First Language (left, right)", "First Language: ")},
    {TEXT(SecondLanguage, ""), "confLanguage2=%s\n",
     "# Secondary Language: tested with 'swe', 'dan', 'fin', 'nor' and 'eng'. NOT TESTED but implemented: german = "
     "'deu' or 'ger'\n",
     Language("languageBar2", "Second Language (left, right)", "Second Language: ", "Language2")},
    {NUMBER(RecDelay, 2), "confRecDelay=%d\n",
     "# Recording delay: When playing recored files a delay for when the subs are show is given here, in seconds.\n",
     Clamped(Range("recDelayBar", "Recording Delay (left, right)", "Recording Delay %d sec", 0, 10, 1))},
    {NUMBER(SuspendWhileRecording, 0), "confSuspendRec=%d\n",
     "# Suspend While Recording: Set this to 1 to have Tezo sleep while recording, 2 to Kill Tezo totally.\n",
     Choices("suspendRecBar", "Suspend Subs while recording (left, right)", kSuspendModes)},
    {NUMBER(StartYPos, 0), "confStartY=%d\n",
     "# Adjust these to get the subs to move a little, \n"
     "# X=0 and Y=0 gives a good pos for 4:3 TV's. To move up, use a negative Y-value, left is negative X value.\n",
     Range("startYBar", "4:3 Start Y Position (left, right)", "4:3 Start Y position: %d", -200, 200, 10)},
    {NUMBER(WideStartYPos, -50), "confStartY2=%d\n", nullptr,
     Range("startYBar2", "Start Y Position 16:9(left, right)", "16:9 Start Y position: %d", -200, 200, 10)},
    {NUMBER(StartXPos, 60), "confStartX=%d\n", nullptr,
     Range("startXBar", "Start X Position (left, right)", "Start X position: %d", -200, 200, 10)},
    {NUMBER(CenterText, 1), "confCenterX=%d\n",
     "# This has higher priority than StartXPos...so if this is 1, the StartXPos is ignored\n",
     Switch("centerTextBar", "Center text (left, right)", "Center Text")},
    {NUMBER(TextColor, 31), "confTextColor=%d\n", kPaletteComment,
     AskingSkin(Colour("textColorBar", "Text Color (left, right)", "Text Color: %d"), SkinColour::Foreground,
                "Auto set Enigma skin foreground color?", "Text Color")},
    {NUMBER(OutlineColor, 24), "confOutlineColor=%d\n", kPaletteComment,
     Colour("outlineColorBar", "Outline Color (left, right)", "Outline: %d")},
    {NUMBER(BackgroundColor, 26), "confBackgroundColor=%d\n", kPaletteComment,
     AskingSkin(Colour("backgroundColorBar", "Background Color (left, right)", "Background: %d"),
                SkinColour::Background, "Auto set Enigma skin background color?", "Background Color")},
    {NUMBER(OutlineSize, 2), "confOutlineSize=%d\n", "# Outline size in pixels 1,2 or 3\n",
     Range("outlineSizeBar", "Outline Size (left, right)", "Outline Size: %d", 1, 3, 1), ClampOutlineSize},
    {NUMBER(UseBackground, 1), "confUseBackground=%d\n",
     "# Use background instead of outline, i.e. the 'black box'\n"
     "# 0 - Outline only, 1 - Background only, 2 - Background AND outline\n",
     Choices("useBackgroundBar", "Use Background (left, right)", kBackgroundModes)},
    {NUMBER(FontSize, 46), "confFontSize=%d\n",
     "# Font size, NOT height in pixels! If you change font test these out\n",
     Range("fontSizeBar", "4:3 Font Size (left, right)", "4:3 Font Size: %d", 5, 62, 1, 64)},
    {NUMBER(WideFontSize, 34), "confFontSize2=%d\n", nullptr,
     Range("fontSizeBar2", "16:9 Font Size (left, right)", "16:9 Font Size: %d", 5, 62, 1, 64)},
    {NUMBER(RowSpace, 5), "confRowSpace=%d\n", "# Row Space, i.e the extra space between each row\n",
     Range("rowSpaceBar", "4:3 Row Space (left, right)", "4:3 Row Space: %d", -10, 18, 1, 20)},
    {NUMBER(WideRowSpace, 5), "confRowSpace2=%d\n", nullptr,
     Range("rowSpaceBar2", "16:9 Row Space (left, right)", "16:9 Row Space: %d", -10, 18, 1, 20)},
    {TEXT(Font, "/share/fonts/pakenham.ttf"), "confFontName=%s\n",
     "# The font you want to use, must be a True-Type font, i.e. end with .ttf\n"
     "# Use /share/fonts/ or /var/share/fonts/ as paths. These are the ones used by Tezo Configurator.\n",
     SettingRow{SettingRowKind::Font, "fontsBar", "Fonts (left, right)", nullptr}},
    {NUMBER(UseExternalChannels, 1), "confUseExternal=%d\n",
     "# Enable/Disable External channels through Tezo.channels, 2- Enabled as override, 1-Enabled as fallback, "
     "0-Disabled\n",
     Choices("useExternalChannelsBar", "Use Tezo.channels (left, right)", kChannelListModes)},
    {NUMBER(UseExternalAudio, 1), "confUseExternalAudio=%d\n",
     "# Enable/Disable External audio settings through Tezo.audio, 1-Enabled, 0-Disabled\n",
     Switch("useExternalAudioBar", "Use Tezo.audio (left, right)", "Use Tezo.audio")},
    {NUMBER(ExternalSearchMode, 0), "confExternalSearchMode=%d\n",
     "# External search mode for Tezo.channels and Tezo.audio: 0 - LANGUAGE + SID, 1 - SID (as in <=0.63)\n",
     Choices("externalSearchModeBar", "External Search Mode (left, right)", kSearchModes)},
    {NUMBER(AutostartMode, 0), "confAutostartMode=%d\n",
     "# AutostartMode: 0 - Normal (start both daemon and Tezo app), 1 - Start only daemon\n",
     Choices("autostartModeBar", "Autostart Mode (left, right)", kAutostartModes)},
    {TEXT(WebLogin, "sunfleck"), "confWebLogin=%s\n",
     "# Login stuff...Tezo uses the WebIF to find out some things it needs...\n",
     Text("webLoginEntry", "WebLogin: %s", "WebIF Login")},
    {TEXT(WebPassword, "vole"), "confWebPassword=%s\n", nullptr,
     Text("webPasswordEntry", "WebPassword: *** TOP SECRET ***", "WebIF Password", true)},
    {NUMBER(WebPort, 80), "confWebPort=%d\n", nullptr, Text("webPortEntry", "WebPort: %d", "WebIF Port")},
    {NUMBER(UseTeletextColors, 0), "confUseTeletextColors=%d\n",
     "# Teletext colours: 0 - all text in TextColor, 1 - the broadcast's colours, nearest palette entry\n",
     Switch("teletextColorsBar", "Teletext colours (left, right)", "Teletext colours")},
    {NUMBER(UseOnAirPages, 1), "confUseOnAirPages=%d\n",
     "# Find subtitle pages on air when the stream announces none for the languages, 1-Enabled, 0-Disabled\n",
     Switch("useOnAirPagesBar", "Find pages on air (left, right)", "Find pages on air")},
    {NUMBER(UseDvbSubtitles, 1), "confUseDvbSubtitles=%d\n",
     "# DVB bitmap subtitles: 0 - Off, 1 - When Teletext has none in the languages, 2 - Before Teletext\n",
     Choices("useDvbSubtitlesBar", "DVB Subtitles (left, right)", kDvbSubtitleModes)},
    {NUMBER(SubtitleDelay, 0), "confSubtitleDelay=%d\n",
     "# Subtitle delay in tenths of a second, -50 to 50: added to when every subtitle is shown, for a "
     "broadcaster whose time stamps are off\n",
     Clamped(Tenths("subtitleDelayBar", "Subtitle delay (left, right)", "Subtitle delay %d.%d s", -50, 50))},
};

#undef NUMBER
#undef TEXT

// Counted here, where the array's bound is known, since the header declares it without one; adding
// an entry therefore needs no other count to change.
const size_t kSettingCount = sizeof kSettingTable / sizeof kSettingTable[0];
