// The settings dialog of TezoConf: the settings file as a list of rows changed in place, and
// four colour-key buttons that switch the subtitles off and on, stop, restart, or save and
// restart the worker.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/enigma/elabel.h"
#include "platform/enigma/elistbox.h"
#include "platform/enigma/ewindow.h"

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
    struct SettingRow;
    struct ChangeRow;
    static const SettingRow kSettingRows[];
    static const ChangeRow kChangeRows[];

    // Loading, one kind of row each: false when the line does not fit the row's pattern.
    bool loadNumber(const SettingRow& row, const char* line);
    bool loadLanguage(const SettingRow& row, const char* line);
    bool loadFont(const SettingRow& row, const char* line);
    bool loadWebLogin(const SettingRow& row, const char* line);
    bool loadWebPassword(const SettingRow& row, const char* line);
    bool loadWebPort(const SettingRow& row, const char* line);
    void applyConfigLine(const char* line);
    void setDefaultValues();
    // Asks for a new web-interface value in the input window: true with the text on Change.
    bool askText(const char* what, const eString& initial, bool digits, eString* text);
    void showWebValue(eListBoxEntryText* entry, const eString& text);
    void askSkinColour(tListBoxEntryMulti* bar, const char* question, const char* title, int colour);

    eListBox<eListBoxEntryText>* listbox;
    eButton* EnableDisableButton;
    eButton* SaveButton;
    eButton* RestartButton;
    eButton* KillButton;

    // The dialog's copy of every setting, under its key in the settings file.
    char Language[4];
    char SecondLanguage[4];
    int32_t RecDelay;
    int32_t SubtileType;
    int32_t StartXPos;
    int32_t StartYPos;
    int32_t TextColor;
    int32_t OutlineColor;
    int32_t BackgroundColor;
    int32_t OutlineSize;
    int32_t FontSize;
    char Font[256];
    char WebLogin[32];
    char WebPassword[32];
    int32_t CenterText;
    int32_t UseBackground;
    int32_t RowSpace;
    int32_t SuspendWhileRecording;
    int32_t WebPort;
    int32_t UseExternalChannels;
    int32_t UseExternalAudio;
    int32_t ExternalSearchMode;
    int32_t AutostartMode;
    int32_t WideStartYPos;
    int32_t WideFontSize;
    int32_t WideRowSpace;

    std::vector<eString> fonts;
    int ready;

    // Which row stands for which setting; null while the file has no line for it.
    tListBoxEntryMulti* subtitleTypeBar;
    tListBoxEntryMulti* languageBar;
    tListBoxEntryMulti* languageBar2;
    tListBoxEntryMulti* recDelayBar;
    tListBoxEntryMulti* startYBar;
    tListBoxEntryMulti* startXBar;
    tListBoxEntryMulti* centerTextBar;
    tListBoxEntryMulti* useBackgroundBar;
    tListBoxEntryMulti* textColorBar;
    tListBoxEntryMulti* outlineColorBar;
    tListBoxEntryMulti* backgroundColorBar;
    tListBoxEntryMulti* outlineSizeBar;
    tListBoxEntryMulti* fontSizeBar;
    tListBoxEntryMulti* fontsBar;
    tListBoxEntryMulti* rowSpaceBar;
    tListBoxEntryMulti* suspendRecBar;
    tListBoxEntryMulti* useExternalChannelsBar;
    tListBoxEntryMulti* useExternalAudioBar;
    tListBoxEntryMulti* externalSearchModeBar;
    tListBoxEntryMulti* autostartModeBar;
    tListBoxEntryMulti* startYBar2;
    tListBoxEntryMulti* fontSizeBar2;
    tListBoxEntryMulti* rowSpaceBar2;
    eListBoxEntryText* webLoginEntry;
    eListBoxEntryText* webPasswordEntry;
    eListBoxEntryText* webPortEntry;
};
