// Keeping the dialog's values in step with its rows, asking for the web-interface values,
// and writing the settings file.
#include "plugin/tezo_dialog.h"

#include <cstdio>

#include "daemon/settings.h"
#include "daemon/settings_layout.h"
#include "platform/enigma/emessagebox.h"
#include "platform/paths.h"
#include "plugin/input_dialog.h"
#include "plugin/languages.h"
#include "plugin/list_entry_multi.h"
#include "plugin/trace.h"

// A numeric row and the value it sets.
struct eTezoDialog::ChangeRow {
    tListBoxEntryMulti* eTezoDialog::*bar;
    int32_t eTezoDialog::*value;
    const char* name;
};

typedef eTezoDialog D;

const eTezoDialog::ChangeRow eTezoDialog::kChangeRows[] = {
    {&D::subtitleTypeBar, &D::SubtileType, "subtitleTypeBar"},
    {&D::recDelayBar, &D::RecDelay, "recDelayBar"},
    {&D::startYBar, &D::StartYPos, "startYBar"},
    {&D::startXBar, &D::StartXPos, "startXBar"},
    {&D::centerTextBar, &D::CenterText, "centerTextBar"},
    {&D::useBackgroundBar, &D::UseBackground, "useBackgroundBar"},
    {&D::textColorBar, &D::TextColor, "textColorBar"},
    {&D::outlineColorBar, &D::OutlineColor, "outlineColorBar"},
    {&D::backgroundColorBar, &D::BackgroundColor, "backgroundColorBar"},
    {&D::outlineSizeBar, &D::OutlineSize, "outlineSizeBar"},
    {&D::fontSizeBar, &D::FontSize, "fontSizeBar"},
    {&D::rowSpaceBar, &D::RowSpace, "rowSpaceBar"},
    {&D::suspendRecBar, &D::SuspendWhileRecording, "suspendRecBar"},
    {&D::useExternalChannelsBar, &D::UseExternalChannels, "useExternalChannelsBar"},
    {&D::useExternalAudioBar, &D::UseExternalAudio, "useExternalAudioBar"},
    {&D::externalSearchModeBar, &D::ExternalSearchMode, "externalSearchModeBar"},
    {&D::autostartModeBar, &D::AutostartMode, "autostartModeBar"},
    {&D::startYBar2, &D::WideStartYPos, "startYBar2"},
    {&D::fontSizeBar2, &D::WideFontSize, "fontSizeBar2"},
    {&D::rowSpaceBar2, &D::WideRowSpace, "rowSpaceBar2"},
};

void eTezoDialog::selectionChanged(eListBoxEntryText* entry)
{
    tDebug("selectionChanged()\n");
    if (!ready || entry == nullptr)
        return;
    for (const ChangeRow& row : kChangeRows) {
        if (entry == this->*row.bar) {
            this->*row.value = entry->getKey();
            tDebug("Changed %s\n", row.name);
            return;
        }
    }
    if (entry == languageBar || entry == languageBar2) {
        char* code = entry == languageBar ? Language : SecondLanguage;
        CopySettingText(code, sizeof Language, getLangText(entry->getKey()));
        tDebug("Changed %s\n", entry == languageBar ? "languageBar" : "languageBar2");
    } else if (entry == fontsBar) {
        CopySettingText(Font, sizeof Font, getFontName(entry->getKey()).c_str());
        tDebug("Changed fontsBar\n");
    }
}

void eTezoDialog::askSkinColour(tListBoxEntryMulti* bar, const char* question, const char* title, int colour)
{
    eMessageBox box(question, title, eMessageBox::iconQuestion | eMessageBox::btOK | eMessageBox::btCancel,
                    eMessageBox::btOK);
    box.show();
    const int answer = box.exec();
    box.hide();
    if (answer != eMessageBox::btCancel)
        bar->setCurrent(colour);  // selectionChanged takes the value over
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

void eTezoDialog::selectedItem(eListBoxEntryText* entry)
{
    tDebug("selectedItem()\n");
    if (!ready || entry == nullptr)
        return;
    eString text;  // typed into the input window
    if (entry == textColorBar) {
        askSkinColour(textColorBar, "Auto set Enigma skin foreground color?", "Text Color", getForegroundColor());
    } else if (entry == backgroundColorBar) {
        askSkinColour(backgroundColorBar, "Auto set Enigma skin background color?", "Background Color",
                      getBackgroundColor());
    } else if (entry == webLoginEntry) {
        if (!askText("WebIF Login", WebLogin, false, &text))
            return;
        CopySettingText(WebLogin, sizeof WebLogin, text.c_str());
        showWebValue(entry, eString("WebLogin: ") + WebLogin);
    } else if (entry == webPasswordEntry) {
        // The stored password is never shown, not even to change it.
        if (!askText("WebIF Password", "", false, &text))
            return;
        CopySettingText(WebPassword, sizeof WebPassword, text.c_str());
        showWebValue(entry, "WebPassword: *** TOP SECRET ***");
    } else if (entry == webPortEntry) {
        if (!askText("WebIF Port", eString().sprintf("%d", WebPort), true, &text))
            return;
        sscanf(text.c_str(), "%d", &WebPort);  // no number: the port stays
        showWebValue(entry, eString().sprintf("WebPort: %d", WebPort));
    }
}

void eTezoDialog::showWebValue(eListBoxEntryText* entry, const eString& text)
{
    entry->SetText(text);
    listbox->invalidateCurrent();
    listbox->SendSelChanged(entry);
}

void eTezoDialog::saveConfigFile()
{
    tDebug("saveConfigFile()\n");
    tDebug("open file: %s\n", TEZO_CONF_PATH);
    SettingsRecord s;
    s.SubtileType = SubtileType;
    CopySettingText(s.Language, sizeof s.Language, Language);
    CopySettingText(s.SecondLanguage, sizeof s.SecondLanguage, SecondLanguage);
    s.RecDelay = RecDelay;
    s.SuspendWhileRecording = SuspendWhileRecording;
    s.StartYPos = StartYPos;
    s.WideStartYPos = WideStartYPos;
    s.StartXPos = StartXPos;
    s.CenterText = CenterText;
    s.TextColor = TextColor;
    s.OutlineColor = OutlineColor;
    s.BackgroundColor = BackgroundColor;
    s.OutlineSize = OutlineSize;
    s.UseBackground = UseBackground;
    s.FontSize = FontSize;
    s.WideFontSize = WideFontSize;
    s.RowSpace = RowSpace;
    s.WideRowSpace = WideRowSpace;
    CopySettingText(s.Font, sizeof s.Font, Font);
    s.UseExternalChannels = UseExternalChannels;
    s.UseExternalAudio = UseExternalAudio;
    s.ExternalSearchMode = ExternalSearchMode;
    s.AutostartMode = AutostartMode;
    CopySettingText(s.WebLogin, sizeof s.WebLogin, WebLogin);
    CopySettingText(s.WebPassword, sizeof s.WebPassword, WebPassword);
    s.WebPort = WebPort;

    FILE* file = fopen(RootedPath(TEZO_CONF_PATH).c_str(), "wt");
    // A write that fails half way (a full flash) is as much a lost save as a file that
    // cannot be opened, and is reported the same way.
    bool saved = file != nullptr;
    if (file != nullptr) {
        saved = WriteSettingsLayout(file, s) == 0;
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
