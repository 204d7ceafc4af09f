// The worker's sequence. Until the subtitle chain is in place it only waits to be told to end.
#include "daemon/worker.h"

#include <unistd.h>

#include "daemon/entry.h"

void RunWorker()
{
    while (running)
        sleep(1);
}
