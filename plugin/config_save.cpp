// Keeping the dialog's values in step with its rows, asking for the web-interface values,
// and writing the settings file.
#include "plugin/tezo_dialog.h"

#include <cstdint>
#include <cstdio>

#include "daemon/settings_layout.h"
#include "daemon/settings_table.h"
#include "platform/enigma/emessagebox.h"
#include "platform/paths.h"
#include "plugin/input_dialog.h"
#include "plugin/languages.h"
#include "plugin/list_entry_multi.h"
#include "plugin/trace.h"

namespace {

// The file's values are one word: a blank or a control character (a newline typed with the
// remote's text keys) would end the value early or start a settings line of its own.
eString FirstWord(const eString& text)
{
    size_t length = 0;
    while (length < text.size() && IsWordCharacter(uint8_t(text[length])))
        length++;
    return eString(text.substr(0, length));
}

}  // namespace

const SettingEntry* eTezoDialog::settingOf(eListBoxEntryText* entry)
{
    for (size_t i = 0; i < kSettingCount; i++)
        if (entries[i] == entry)
            return &kSettingTable[i];
    return nullptr;
}

void eTezoDialog::selectionChanged(eListBoxEntryText* entry)
{
    tDebug("selectionChanged()\n");
    if (!ready || entry == nullptr)
        return;
    const SettingEntry* setting = settingOf(entry);
    // The plain entries change only through the input window.
    if (setting == nullptr || setting->row.kind == SettingRowKind::Text)
        return;
    // Only a choice the user picked replaces the stored value: moving through the list must
    // not turn a value that no choice shows (FontSize 63, Language xyz, a font not found) into
    // the row's.
    const tListBoxEntryMulti* bar = static_cast<tListBoxEntryMulti*>(entry);
    if (!bar->hasCurrent() || bar->getKey() == currentChoice(*setting))
        return;
    takeChoice(*setting, entry->getKey());
    tDebug("Changed %s\n", setting->row.entry);
}

void eTezoDialog::takeChoice(const SettingEntry& setting, int value)
{
    if (setting.row.kind == SettingRowKind::Language)
        CopySettingText(SettingText(&values, setting), setting.textSize, getLangText(value));
    else if (setting.row.kind == SettingRowKind::Font)
        CopySettingText(SettingText(&values, setting), setting.textSize, getFontName(value).c_str());
    else
        *SettingNumber(&values, setting) = value;
}

void eTezoDialog::askSkinColour(const SettingEntry& setting, tListBoxEntryMulti* bar)
{
    const SettingRow& row = setting.row;
    eMessageBox box(row.question, row.title, eMessageBox::iconQuestion | eMessageBox::btOK | eMessageBox::btCancel,
                    eMessageBox::btOK);
    box.show();
    const int answer = box.exec();
    box.hide();
    if (answer != eMessageBox::btCancel)  // selectionChanged takes the value over
        bar->setCurrent(row.skin == SkinColour::Foreground ? getForegroundColor() : getBackgroundColor());
}

bool eTezoDialog::askText(const char* what, const eString& initial, bool digits, eString* text)
{
    tInputDialog input(what, initial, digits);
    input.show();
    const bool changed = input.exec() == 0;
    if (changed)
        *text = input.inputText();
    input.hide();
    return changed;
}

void eTezoDialog::changeText(const SettingEntry& setting, eListBoxEntryText* entry)
{
    const bool number = setting.textSize == 0;
    // A secret is never shown, not even to change it.
    eString initial;
    if (number)
        initial.sprintf("%d", *SettingNumber(values, setting));
    else if (!setting.row.secret)
        initial = SettingText(values, setting);
    eString text;  // typed into the input window
    if (!askText(setting.row.inputTitle, initial, number, &text))
        return;
    if (number)
        sscanf(text.c_str(), "%d", SettingNumber(&values, setting));  // no number: the value stays
    else
        CopySettingText(SettingText(&values, setting), setting.textSize, FirstWord(text).c_str());
    entry->SetText(entryText(setting));
    listbox->invalidateCurrent();
    listbox->SendSelChanged(entry);
}

void eTezoDialog::selectedItem(eListBoxEntryText* entry)
{
    tDebug("selectedItem()\n");
    if (!ready || entry == nullptr)
        return;
    const SettingEntry* setting = settingOf(entry);
    if (setting == nullptr)
        return;
    if (setting->row.skin != SkinColour::None)
        askSkinColour(*setting, static_cast<tListBoxEntryMulti*>(entry));
    else if (setting->row.kind == SettingRowKind::Text)
        changeText(*setting, entry);
}

void eTezoDialog::saveConfigFile()
{
    tDebug("saveConfigFile()\n");
    tDebug("open file: %s\n", TEZO_CONF_PATH);
    FILE* file = fopen(RootedPath(TEZO_CONF_PATH).c_str(), "wt");
    // A write that fails half way (a full flash) is as much a lost save as a file that
    // cannot be opened, and is reported the same way.
    bool saved = file != nullptr;
    if (file != nullptr) {
        saved = WriteSettingsLayout(file, values) == 0;
        saved = fclose(file) == 0 && saved;
    }
    if (!saved) {
        tDebug("ERROR: Could not open file for writing.\n");
        eMessageBox box("ERROR: Could not save config!", "Tezo ERROR", eMessageBox::iconInfo | eMessageBox::btOK,
                        eMessageBox::btOK);
        box.show();
        box.exec();
        box.hide();
        return;
    }
    tDebug("saveConfigFile() done.\n");
}
