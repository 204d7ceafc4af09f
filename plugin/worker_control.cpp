// The buttons' actions on the worker: signals through killall, and the flag file that
// switches the subtitles off.
#include "plugin/tezo_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/enigma/emessagebox.h"
#include "platform/paths.h"
#include "plugin/trace.h"

void eTezoDialog::saveAndExit()
{
    tDebug("saveAndExit()\n");
    saveConfigFile();
    restartTezo();
    accept();
    tDebug("saveAndExit() done.\n");
}

// SIGUSR1 ends the worker, SIGUSR2 has the supervisor start a new one, which reads the
// settings file afresh.
void eTezoDialog::restartTezo()
{
    tDebug("restartTezo()\n");
    eMessageBox box("Restarting Tezo, please wait...", "Restart", eMessageBox::iconInfo, eMessageBox::btOK);
    box.show();
    system("killall -USR1 Tezo");
    system("killall -USR2 Tezo");
    sleep(2);
    box.hide();
    tDebug("Tezo is restarted.\n");
}

void eTezoDialog::killTezo()
{
    tDebug("Killing Tezo...\n");
    eMessageBox box("Killing Tezo, please wait...", "Kill", eMessageBox::iconInfo, eMessageBox::btOK);
    box.show();
    system("killall -USR1 Tezo");
    sleep(1);
    box.hide();
    tDebug("Tezo is killed.\n");
}

// The command runs in a child so that the GUI goes on at once; the label follows the
// request, not the outcome.
void eTezoDialog::enableDisableTezo()
{
    FILE* flag = fopen(RootedPath(TEZO_DISABLE_FLAG).c_str(), "rt");
    const bool disabled = flag != nullptr;
    if (flag != nullptr)
        fclose(flag);
    if (fork() == 0) {
        for (int fd = 3; fd < 90; fd++)
            close(fd);
        system(disabled ? "rm " TEZO_DISABLE_FLAG : "touch " TEZO_DISABLE_FLAG);
        _exit(0);
    }
    EnableDisableButton->setText(disabled ? "Disable" : "Enable");
}
