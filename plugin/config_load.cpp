// Filling the settings dialog from the settings file: one row per setting line, in the order
// of the file, and the font list the font row offers.
#include "plugin/tezo_dialog.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <libintl.h>
#include <string>
#include <sys/stat.h>

#include "daemon/settings_table.h"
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
ChoiceList Range(const char* format, int from, int to, int step, int extra)
{
    const char* translated = Translate(format);
    ChoiceList choices;
    for (int value = from; value <= to; value += step)
        choices.push_back(Choice{value, eString().sprintf(translated, value)});
    if (extra != 0)
        choices.push_back(Choice{extra, eString().sprintf(translated, extra)});
    return choices;
}

// Tenths shown as a decimal number where the format has "%d.%d": a tenth below zero keeps its
// sign ("-0.5"), which the whole part alone would lose.
ChoiceList TenthsRange(const char* format, int from, int to)
{
    const std::string translated = Translate(format);
    const size_t at = translated.find("%d.%d");
    ChoiceList choices;
    for (int value = from; value <= to; value++) {
        char number[16];
        snprintf(number, sizeof number, "%s%d.%d", value < 0 ? "-" : "", abs(value) / 10, abs(value) % 10);
        const std::string label =
            at == std::string::npos ? translated : translated.substr(0, at) + number + translated.substr(at + 5);
        choices.push_back(Choice{value, eString(label.c_str())});
    }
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

// The choices of a row that lists them itself.
ChoiceList RowChoices(const SettingRow& row)
{
    switch (row.kind) {
    case SettingRowKind::Choices: {
        ChoiceList choices;
        for (const SettingChoice* c = row.choices; c->label != nullptr; c++)
            choices.push_back(Choice{c->value, c->label});
        return choices;
    }
    case SettingRowKind::Switch:
        return ChoiceList{{0, eString(row.label) + ": OFF"}, {1, eString(row.label) + ": ON"}};
    case SettingRowKind::Range:
    case SettingRowKind::Colour:
        return Range(row.label, row.from, row.to, row.step, row.extra);
    case SettingRowKind::Tenths:
        return TenthsRange(row.label, row.from, row.to);
    case SettingRowKind::Language:
        return Languages(row.label);
    default:
        return ChoiceList();
    }
}

}  // namespace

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
    SettingValue value;
    const SettingEntry* setting = ParseSettingLine(line, &value);
    if (setting == nullptr)
        return;
    const SettingRow& row = setting->row;
    if (row.clamp)
        value.number = value.number < row.from ? row.from : value.number > row.to ? row.to : value.number;
    StoreSettingValue(&values, *setting, value);
    tDebug("Loading %s.\n", row.loading != nullptr ? row.loading : setting->key);
    eListBoxEntryText*& entry = entries[size_t(setting - kSettingTable)];
    if (entry != nullptr)
        updateEntry(*setting, entry);
    else
        entry = createEntry(*setting);
}

// A key on a later line again: its one row shows the later value, so a file of repeated
// lines cannot grow the list.
void eTezoDialog::updateEntry(const SettingEntry& setting, eListBoxEntryText* entry)
{
    if (setting.row.kind == SettingRowKind::Text) {
        entry->SetText(entryText(setting));
        return;
    }
    tListBoxEntryMulti* bar = static_cast<tListBoxEntryMulti*>(entry);
    bar->clearCurrent();
    showCurrent(setting, bar);
}

eListBoxEntryText* eTezoDialog::createEntry(const SettingEntry& setting)
{
    const SettingRow& row = setting.row;
    if (row.kind == SettingRowKind::Text)
        return new eListBoxEntryText(listbox, entryText(setting), 0, 2, eString());
    if (row.kind == SettingRowKind::Font) {
        fonts.clear();
        loadFonts("/share/fonts/");
        loadFonts("/var/share/fonts/");
    }
    tListBoxEntryMulti* bar = CreateBar(listbox, row.help, row.kind == SettingRowKind::Colour);
    if (row.kind == SettingRowKind::Font)
        addFontChoices(bar);
    else
        AddChoices(bar, RowChoices(row));
    showCurrent(setting, bar);
    return bar;
}

void eTezoDialog::showCurrent(const SettingEntry& setting, tListBoxEntryMulti* bar)
{
    const int current = currentChoice(setting);
    tDebug("SetCurrent: %d\n", current);
    bar->setCurrent(current);
}

void eTezoDialog::addFontChoices(tListBoxEntryMulti* bar)
{
    ChoiceList choices;
    for (size_t i = 0; i < fonts.size(); i++)
        choices.push_back(Choice{int(i), "Font: " + fonts[i]});
    AddChoices(bar, choices);
}

int eTezoDialog::currentChoice(const SettingEntry& setting)
{
    if (setting.row.kind == SettingRowKind::Language)
        return getLangId(SettingText(values, setting));
    if (setting.row.kind == SettingRowKind::Font)
        return getFontIndex(SettingText(values, setting));
    return *SettingNumber(values, setting);
}

// What a plain entry shows: its label with the value, or the label alone for a secret.
eString eTezoDialog::entryText(const SettingEntry& setting)
{
    if (setting.row.secret)
        return setting.row.label;
    if (setting.textSize != 0)
        return eString().sprintf(setting.row.label, SettingText(values, setting));
    return eString().sprintf(setting.row.label, *SettingNumber(values, setting));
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
        if (path.size() >= sizeof values.Font)
            continue;
        // A folder or a device named like a font would leave the worker without one.
        struct stat info;
        if (stat(RootedPath(path.c_str()).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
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
    return fonts.empty() ? eString(values.Font) : fonts.front();
}

int eTezoDialog::getFontIndex(const eString& path)
{
    for (size_t i = 0; i < fonts.size(); i++)
        if (fonts[i] == path)
            return int(i);
    tDebug("getFontIndex returned default.\n");
    return -1;
}
