// The worker's sequence: wait for the screen and for enigma, then run the application object.
#include "daemon/worker.h"

#include <fcntl.h>
#include <unistd.h>

#include "daemon/entry.h"
#include "daemon/status_probe.h"
#include "daemon/tezo_app.h"
#include "platform/fbdev.h"
#include "platform/log.h"

namespace {

// Only waits for the device to exist; the framebuffer is opened for real by TezoApp.
bool WaitForFramebuffer()
{
    while (running) {
        const int fd = FbOpen();
        if (fd >= 0) {
            close(fd);
            return true;
        }
        LogPrintf("TezoApp: Could not get framebuffer...try again soon!\n");
        sleep(1);
    }
    return false;
}

// Waits until enigma's PID list answers; returns false when told to stop first.
bool WaitForEnigma(int* teletextPid)
{
    int firstNumber = -1;
    *teletextPid = -1;
    GetAllPids(teletextPid, &firstNumber);
    while (firstNumber == -1) {
        if (!running)
            return false;
        LogPrintf("TezoApp: Trying to get PIDs again...\n");
        sleep(2);
        *teletextPid = -1;
        GetAllPids(teletextPid, &firstNumber);
    }
    return true;
}

}  // namespace

// The boot waits also give way to a stop signal, so that a worker started while the box is
// still coming up can be ended or restarted by the plug-in.
void RunWorker()
{
    if (!WaitForFramebuffer())
        return;
    LogPrintf("TezoApp: Booting done.\n");
    int teletextPid;
    if (!WaitForEnigma(&teletextPid))
        return;
    LogPrintf("TezoApp: First test of vtxtpid=%d(%x)\n", teletextPid, teletextPid);
    TezoApp app;
    app.Run();
}
