// Filling the settings dialog from the settings file: one row per setting line, in the order
// of the file, and the font list the font row offers.
#include "plugin/tezo_dialog.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <libintl.h>

#include "daemon/settings.h"
#include "platform/paths.h"
#include "plugin/languages.h"
#include "plugin/list_entry_multi.h"
#include "plugin/trace.h"

namespace {

struct Choice {
    int value;
    eString label;
};
typedef std::vector<Choice> ChoiceList;

const char* Translate(const char* text)
{
    return dcgettext(nullptr, text, LC_MESSAGES);
}

// Every value from `from` to `to` by `step`, then `extra` when it is not 0, each labelled
// by the format.
ChoiceList Range(const char* format, int from, int to, int step, int extra = 0)
{
    const char* translated = Translate(format);
    ChoiceList choices;
    for (int value = from; value <= to; value += step)
        choices.push_back(Choice{value, eString().sprintf(translated, value)});
    if (extra != 0)
        choices.push_back(Choice{extra, eString().sprintf(translated, extra)});
    return choices;
}

ChoiceList Languages(const char* prefix)
{
    ChoiceList choices;
    for (int id = 1; id <= kLanguageCount; id++)
        choices.push_back(Choice{id, eString(prefix) + getLangWord(id)});
    return choices;
}

// The first choice is led by two blanks, the others by "< "; all but the last end in " >".
// A lone choice (only the font row can have one) shows " >" like a first one.
void AddChoices(tListBoxEntryMulti* bar, const ChoiceList& choices)
{
    const size_t count = choices.size();
    for (size_t i = 0; i < count; i++) {
        const char* lead = i == 0 ? "  " : "< ";
        const char* tail = i + 1 < count || count == 1 ? " >" : "  ";
        bar->add(lead + choices[i].label + tail, choices[i].value);
    }
}

tListBoxEntryMulti* CreateBar(eListBox<eListBoxEntryText>* listbox, const char* help, bool colour)
{
    if (colour)
        return new tListBoxEntryMultiColor(listbox, Translate(help));
    return new tListBoxEntryMulti(listbox, Translate(help));
}

const int kRecDelayMax = 10;

} // namespace

struct eTezoDialog::SettingRow {
    const char* pattern;
    const char* loading;  // the word of the trace "Loading ...".
    bool (eTezoDialog::*load)(const SettingRow& row, const char* line);
    int32_t eTezoDialog::*number;
    tListBoxEntryMulti* eTezoDialog::*bar;
    const char* help;
    ChoiceList (*choices)();
    bool colour;
};

typedef eTezoDialog D;

// Tried in this order, the first pattern that converts handles the line: "FontSize" comes
// before "Font", which would take a font size line for a font otherwise.
const eTezoDialog::SettingRow eTezoDialog::kSettingRows[] = {
    {"SubtileType %i", "SubtileType", &D::loadNumber, &D::SubtileType, &D::subtitleTypeBar,
     "SubtitleType (left, right)",
     [] { return ChoiceList{{2, "SubtitleType: Normal"}, {5, "SubtitleType: Hearing Impaired"}}; }, false},
    {"Language %s", "Language", &D::loadLanguage, nullptr, &D::languageBar, "First Language (left, right)",
     [] { return Languages("First Language: "); }, false},
    {"SecondLanguage %s", "Language2", &D::loadLanguage, nullptr, &D::languageBar2, "Second Language (left, right)",
     [] { return Languages("Second Language: "); }, false},
    {"RecDelay %i", "RecDelay", &D::loadNumber, &D::RecDelay, &D::recDelayBar, "Recording Delay (left, right)",
     [] { return Range("Recording Delay %d sec", 0, kRecDelayMax, 1); }, false},
    {"SuspendWhileRecording %i", "SuspendWhileRecording", &D::loadNumber, &D::SuspendWhileRecording,
     &D::suspendRecBar, "Suspend Subs while recording (left, right)",
     [] {
         return ChoiceList{{0, "Suspend while recording: OFF"},
                           {1, "Suspend while recording: Sleep"},
                           {2, "Suspend while recording: Kill"}};
     },
     false},
    {"StartYPos %i", "StartYPos", &D::loadNumber, &D::StartYPos, &D::startYBar, "4:3 Start Y Position (left, right)",
     [] { return Range("4:3 Start Y position: %d", -200, 200, 10); }, false},
    {"WideStartYPos %i", "WideStartYPos", &D::loadNumber, &D::WideStartYPos, &D::startYBar2,
     "Start Y Position 16:9(left, right)", [] { return Range("16:9 Start Y position: %d", -200, 200, 10); }, false},
    {"StartXPos %i", "StartXPos", &D::loadNumber, &D::StartXPos, &D::startXBar, "Start X Position (left, right)",
     [] { return Range("Start X position: %d", -200, 200, 10); }, false},
    {"CenterText %i", "CenterText", &D::loadNumber, &D::CenterText, &D::centerTextBar, "Center text (left, right)",
     [] { return ChoiceList{{0, "Center Text: OFF"}, {1, "Center Text: ON"}}; }, false},
    {"TextColor %i", "TextColor", &D::loadNumber, &D::TextColor, &D::textColorBar, "Text Color (left, right)",
     [] { return Range("Text Color: %d", 0, 255, 1); }, true},
    {"OutlineColor %i", "OutlineColor", &D::loadNumber, &D::OutlineColor, &D::outlineColorBar,
     "Outline Color (left, right)", [] { return Range("Outline: %d", 0, 255, 1); }, true},
    {"BackgroundColor %i", "BackgroundColor", &D::loadNumber, &D::BackgroundColor, &D::backgroundColorBar,
     "Background Color (left, right)", [] { return Range("Background: %d", 0, 255, 1); }, true},
    {"OutlineSize %i", "OutlineSize", &D::loadNumber, &D::OutlineSize, &D::outlineSizeBar, "Outline Size (left, right)",
     [] { return Range("Outline Size: %d", 1, 3, 1); }, false},
    {"UseBackground %i", "UseBackground", &D::loadNumber, &D::UseBackground, &D::useBackgroundBar,
     "Use Background (left, right)",
     [] {
         return ChoiceList{
             {0, "Use Outline Only"}, {1, "Use Background Only"}, {2, "Use Background and Outline"}};
     },
     false},
    {"FontSize %i ", "FontSize", &D::loadNumber, &D::FontSize, &D::fontSizeBar, "4:3 Font Size (left, right)",
     [] { return Range("4:3 Font Size: %d", 5, 62, 1, 64); }, false},
    {"WideFontSize %i ", "WideFontSize", &D::loadNumber, &D::WideFontSize, &D::fontSizeBar2,
     "16:9 Font Size (left, right)", [] { return Range("16:9 Font Size: %d", 5, 62, 1, 64); }, false},
    {"RowSpace %i ", "RowSpace", &D::loadNumber, &D::RowSpace, &D::rowSpaceBar, "4:3 Row Space (left, right)",
     [] { return Range("4:3 Row Space: %d", -10, 18, 1, 20); }, false},
    {"WideRowSpace %i ", "WideRowSpace", &D::loadNumber, &D::WideRowSpace, &D::rowSpaceBar2,
     "16:9 Row Space (left, right)", [] { return Range("16:9 Row Space: %d", -10, 18, 1, 20); }, false},
    {"Font %s", "Font", &D::loadFont, nullptr, &D::fontsBar, "Fonts (left, right)", nullptr, false},
    {"UseExternalChannels %i", "UseExternalChannels", &D::loadNumber, &D::UseExternalChannels,
     &D::useExternalChannelsBar, "Use Tezo.channels (left, right)",
     [] {
         return ChoiceList{{0, "Use Tezo.channels: OFF"},
                           {1, "Use Tezo.channels: ON (fallback)"},
                           {2, "Use Tezo.channels: ON (override)"}};
     },
     false},
    {"UseExternalAudio %i", "UseExternalAudio", &D::loadNumber, &D::UseExternalAudio, &D::useExternalAudioBar,
     "Use Tezo.audio (left, right)", [] { return ChoiceList{{0, "Use Tezo.audio: OFF"}, {1, "Use Tezo.audio: ON"}}; },
     false},
    {"ExternalSearchMode %i", "ExternalSearchMode", &D::loadNumber, &D::ExternalSearchMode,
     &D::externalSearchModeBar, "External Search Mode (left, right)",
     [] {
         return ChoiceList{{0, "External Search: Language + ServiceID"}, {1, "External Search: ServiceID only"}};
     },
     false},
    {"AutostartMode %i", "AutostartMode", &D::loadNumber, &D::AutostartMode, &D::autostartModeBar,
     "Autostart Mode (left, right)",
     [] { return ChoiceList{{0, "Autostart Mode: Daemon and Tezo"}, {1, "Autostart Mode: Daemon only"}}; }, false},
    {"WebLogin %s", "WebLogin", &D::loadWebLogin, nullptr, nullptr, nullptr, nullptr, false},
    {"WebPassword %s", "WebPassword", &D::loadWebPassword, nullptr, nullptr, nullptr, nullptr, false},
    {"WebPort %i", "WebPort", &D::loadWebPort, &D::WebPort, nullptr, nullptr, nullptr, false},
};

void eTezoDialog::loadConfigFile()
{
    tDebug("loadConfigFile()\n");
    tDebug("open file: %s\n", TEZO_CONF_PATH);
    FILE* file = fopen(RootedPath(TEZO_CONF_PATH).c_str(), "rt");
    listbox->clearList();
    if (file == nullptr) {
        tDebug("ERROR: Could not find file!\n");
        new eListBoxEntryText(listbox, "Could not find config file...", -1, 0, eString());
        return;
    }
    // 100 bytes a read: a longer line comes in pieces, each taken as a line of its own.
    char line[100];
    while (fgets(line, sizeof line, file) != nullptr)
        applyConfigLine(line);
    fclose(file);
    tDebug("Done loading config file.\n");
}

void eTezoDialog::applyConfigLine(const char* line)
{
    for (const SettingRow& row : kSettingRows)
        if ((this->*row.load)(row, line))
            return;
}

bool eTezoDialog::loadNumber(const SettingRow& row, const char* line)
{
    int value;
    if (sscanf(line, row.pattern, &value) != 1)
        return false;
    if (row.number == &D::RecDelay)
        value = value < 0 ? 0 : value > kRecDelayMax ? kRecDelayMax : value;
    this->*row.number = value;
    tDebug("Loading %s.\n", row.loading);
    tListBoxEntryMulti* bar = CreateBar(listbox, row.help, row.colour);
    this->*row.bar = bar;
    AddChoices(bar, row.choices());
    tDebug("SetCurrent: %d\n", value);
    bar->setCurrent(value);
    return true;
}

bool eTezoDialog::loadLanguage(const SettingRow& row, const char* line)
{
    char word[100];  // a read is at most 99 characters
    if (sscanf(line, row.pattern, word) != 1)
        return false;
    char* code = row.bar == &D::languageBar ? Language : SecondLanguage;
    CopySettingText(code, sizeof Language, word);
    tDebug("Loading %s.\n", row.loading);
    tListBoxEntryMulti* bar = CreateBar(listbox, row.help, false);
    this->*row.bar = bar;
    AddChoices(bar, row.choices());
    tDebug("SetCurrent: %d\n", getLangId(code));
    bar->setCurrent(getLangId(code));
    return true;
}

bool eTezoDialog::loadFont(const SettingRow& row, const char* line)
{
    char word[100];
    if (sscanf(line, row.pattern, word) != 1)
        return false;
    CopySettingText(Font, sizeof Font, word);
    tDebug("Loading Font.\n");
    fonts.clear();
    loadFonts("/share/fonts/");
    loadFonts("/var/share/fonts/");
    fontsBar = CreateBar(listbox, row.help, false);
    ChoiceList choices;
    for (size_t i = 0; i < fonts.size(); i++)
        choices.push_back(Choice{int(i), "Font: " + fonts[i]});
    AddChoices(fontsBar, choices);
    tDebug("SetCurrent: %d\n", getFontIndex(Font));
    fontsBar->setCurrent(getFontIndex(Font));
    return true;
}

bool eTezoDialog::loadWebLogin(const SettingRow& row, const char* line)
{
    char word[100];
    if (sscanf(line, row.pattern, word) != 1)
        return false;
    CopySettingText(WebLogin, sizeof WebLogin, word);
    tDebug("Loading %s.\n", row.loading);
    webLoginEntry = new eListBoxEntryText(listbox, eString("WebLogin: ") + WebLogin, 0, 2, eString());
    return true;
}

bool eTezoDialog::loadWebPassword(const SettingRow& row, const char* line)
{
    char word[100];
    if (sscanf(line, row.pattern, word) != 1)
        return false;
    CopySettingText(WebPassword, sizeof WebPassword, word);
    tDebug("Loading %s.\n", row.loading);
    webPasswordEntry = new eListBoxEntryText(listbox, "WebPassword: *** TOP SECRET ***", 0, 2, eString());
    return true;
}

bool eTezoDialog::loadWebPort(const SettingRow& row, const char* line)
{
    int value;
    if (sscanf(line, row.pattern, &value) != 1)
        return false;
    WebPort = value;
    tDebug("Loading %s.\n", row.loading);
    webPortEntry = new eListBoxEntryText(listbox, eString().sprintf("WebPort: %d", WebPort), 0, 2, eString());
    return true;
}

void eTezoDialog::loadFonts(const eString& folder)
{
    tDebug("loadFonts(%s)\n", folder.c_str());
    DIR* dir = opendir(RootedPath(folder.c_str()).c_str());
    if (dir == nullptr) {
        tDebug("Failed open dir...\n");
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (strstr(entry->d_name, ".ttf") == nullptr)
            continue;
        const eString path = folder + entry->d_name;
        // A path the Font setting cannot hold whole could never be chosen correctly.
        if (path.size() >= sizeof Font)
            continue;
        tDebug("Found font: %s\n", path.c_str());
        fonts.push_back(path);
    }
    closedir(dir);
    tDebug("loadFonts() done.\n");
}

eString eTezoDialog::getFontName(int index)
{
    if (index >= 0 && index < int(fonts.size()))
        return fonts[size_t(index)];
    tDebug("getFontName returned default.\n");
    // Without any font found there is no first path to fall back to: keep the setting.
    return fonts.empty() ? eString(Font) : fonts.front();
}

int eTezoDialog::getFontIndex(const eString& path)
{
    for (size_t i = 0; i < fonts.size(); i++)
        if (fonts[i] == path)
            return int(i);
    tDebug("getFontIndex returned default.\n");
    return -1;
}
