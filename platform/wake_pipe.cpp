// The wake-up pipe of a polling thread.
#include "platform/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

// On failure the struct is left as it was, so a default WakePipe still holds -1 in both ends.
int OpenWakePipe(WakePipe* pipe)
{
    int ends[2];
    // O_CLOEXEC keeps both ends from being inherited by programs this process executes.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    pipe->readEnd = ends[0];
    pipe->writeEnd = ends[1];
    return 0;
}

bool Wake(const WakePipe& pipe)
{
    const char stop = 0;
    return write(pipe.writeEnd, &stop, 1) == 1;
}

void CloseWakePipe(WakePipe* pipe)
{
    // An end still at -1 is skipped, and the reset that follows makes a second call close nothing.
    if (pipe->readEnd != -1)
        close(pipe->readEnd);
    if (pipe->writeEnd != -1)
        close(pipe->writeEnd);
    *pipe = WakePipe();
}
