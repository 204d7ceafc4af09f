// The plug-in's entry point and the construction of the settings dialog.
#include "plugin/tezo_dialog.h"

#include <cstdio>

#include "daemon/settings_table.h"
#include "daemon/version.h"
#include "platform/paths.h"
#include "plugin/list_entry_multi.h"
#include "plugin/trace.h"

namespace {

// Buttons sit at client.h - 40 and are 30 high, so 10 pixels stay free below them.
const int kButtonWidth = 100;
const int kButtonHeight = 30;

eButton* CreateButton(eWidget* parent, ePoint position, const char* colour, const char* label)
{
    eButton* button = new eButton(parent, nullptr, 1, "eButton");
    button->move(position);
    button->resize(eSize(kButtonWidth, kButtonHeight));
    button->setShortcut(colour);
    button->setShortcutPixmap(colour);
    button->loadDeco();
    button->setText(label);
    return button;
}

// Only whether the flag file opens for reading counts: its contents are never read.
bool FlagFileExists()
{
    FILE* flag = fopen(RootedPath(TEZO_DISABLE_FLAG).c_str(), "rt");
    if (flag == nullptr)
        return false;
    fclose(flag);
    return true;
}

}  // namespace

// ready stays 0 until loading ends, so the selection handlers ignore the signals that setCurrent
// sends while rows are built; entries holds one null slot per setting-table row until that row is
// created.
eTezoDialog::eTezoDialog() : eWindow(1), ready(0), entries(kSettingCount, nullptr)
{
    tDebug("eTezoDialog::eTezoDialog()\n");
    // A setting whose key the file lacks is written with the worker's own default, so that a
    // save never writes an undefined value and changes nothing the worker would have used.
    SetDefaultSettings(&values);
    cmove(ePoint(100, 100));
    cresize(eSize(520, 376));
    setText(eString("Tezo") + " Configurator " + "[" TEZO_CONF_VERSION "]");
    const eSize client = getClientSize();

    tDebug("Creating listbox.\n");
    listbox = new eListBox<eListBoxEntryText>(this, nullptr, 1, eListBoxEntryText::getEntryHeight(), "eListBox");
    listbox->move(ePoint(10, 10));
    // The list leaves 60 pixels at the bottom for the button row.
    listbox->resize(eSize(client.w - 20, client.h - 60));
    listbox->loadDeco();
    listbox->setFlags(listbox->getFlags() | eListBoxBase::flagNoPageMovement);

    tDebug("Creating SaveButton.\n");
    SaveButton = CreateButton(this, ePoint(client.w - 110, client.h - 40), "blue", "Save");
    CONNECT(SaveButton->selected, eTezoDialog::saveAndExit);

    tDebug("Creating RestartButton.\n");
    RestartButton = CreateButton(this, ePoint(client.w - 220, client.h - 40), "yellow", "Restart");
    CONNECT(RestartButton->selected, eTezoDialog::restartTezo);

    // The label names what a press would do: Enable while the flag file exists, Disable otherwise.
    EnableDisableButton = CreateButton(this, ePoint(10, client.h - 40), "red", FlagFileExists() ? "Enable" : "Disable");
    CONNECT(EnableDisableButton->selected, eTezoDialog::enableDisableTezo);

    tDebug("Creating KillButton.\n");
    KillButton = CreateButton(this, ePoint(120, client.h - 40), "green", "Kill");
    CONNECT(KillButton->selected, eTezoDialog::killTezo);

    // These signals are connected before loadConfigFile, so they fire during loading, and only the
    // ready check keeps them from changing values.
    CONNECT(listbox->selected, eTezoDialog::selectedItem);
    CONNECT(listbox->selchanged, eTezoDialog::selectionChanged);
    setFocus(listbox);

    // Loading must follow SetDefaultSettings and the list's creation: file lines overwrite
    // defaults and add rows to the list.
    loadConfigFile();
    ready = 1;
}

eTezoDialog::~eTezoDialog()
{
    tDebug("eTezoDialog::~eTezoDialog()\n");
}

// extern "C" with default visibility keeps the name unmangled and exported, so it can be looked up
// by name.
extern "C" __attribute__((visibility("default"))) int plugin_exec()
{
    tDebug("TezoConf %s - Opened.\n", TEZO_CONF_VERSION);
    {
        // The inner block ends the dialog's life before plugin_exec returns 0.
        eTezoDialog dialog;
        tDebug("Dialog created.\n");
        dialog.show();
        tDebug("After dialog show()\n");
        dialog.exec();
        tDebug("After dialog exec()\n");
        dialog.hide();
        tDebug("After dialog hide()\n");
        tDebug("TezoConf %s - Closed\n", TEZO_CONF_VERSION);
    }
    return 0;
}
