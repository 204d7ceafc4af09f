// The settings dialog of TezoConf: the settings file as a list of rows changed in place, and
// four colour-key buttons that switch the subtitles off and on, stop, restart, or save and
// restart the worker.
#pragma once
#include <vector>

#include "platform/enigma/elabel.h"
#include "platform/enigma/elistbox.h"
#include "platform/enigma/ewindow.h"

#include "daemon/settings.h"

struct SettingEntry;

class tListBoxEntryMulti;

// While this file exists the worker draws no subtitles.
#define TEZO_DISABLE_FLAG "/tmp/.Tezo_Disable"

class eTezoDialog : public eWindow {
public:
    eTezoDialog();
    ~eTezoDialog() override;

    void loadConfigFile();
    void loadFonts(const eString& folder);
    eString getFontName(int index);
    int getFontIndex(const eString& path);

    void saveConfigFile();
    void saveAndExit();
    void restartTezo();
    void killTezo();
    void enableDisableTezo();
    void selectionChanged(eListBoxEntryText* entry);
    void selectedItem(eListBoxEntryText* entry);

private:
    // Loading: one line of the file becomes one entry of the list.
    void applyConfigLine(const char* line);
    eListBoxEntryText* createEntry(const SettingEntry& setting);
    void updateEntry(const SettingEntry& setting, eListBoxEntryText* entry);
    void showCurrent(const SettingEntry& setting, tListBoxEntryMulti* bar);
    void addFontChoices(tListBoxEntryMulti* bar);
    int currentChoice(const SettingEntry& setting);
    eString entryText(const SettingEntry& setting);
    // The setting whose entry this is, or null.
    const SettingEntry* settingOf(eListBoxEntryText* entry);
    void takeChoice(const SettingEntry& setting, int value);
    // Asks for a new web-interface value in the input window: true with the text on Change.
    bool askText(const char* what, const eString& initial, bool digits, eString* text);
    void changeText(const SettingEntry& setting, eListBoxEntryText* entry);
    void askSkinColour(const SettingEntry& setting, tListBoxEntryMulti* bar);

    eListBox<eListBoxEntryText>* listbox;
    eButton* EnableDisableButton;
    eButton* SaveButton;
    eButton* RestartButton;
    eButton* KillButton;

    // The dialog's copy of every setting, from the built-in defaults and then the file.
    SettingsRecord values;

    std::vector<eString> fonts;
    int ready;

    // Which entry stands for which setting of the settings table, by its index there; null
    // while the file has no line for it.
    std::vector<eListBoxEntryText*> entries;
};
