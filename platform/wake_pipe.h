// The stop of a reading thread that waits in poll on its descriptor: a pipe whose read end
// it polls beside it, so that it blocks until data or the stop and never wakes for nothing.
#pragma once

struct WakePipe {
    int readEnd = -1;
    int writeEnd = -1;
};

// 0, or -1 with errno (both ends closed).
int OpenWakePipe(WakePipe* pipe);
// Makes the read end readable until it is closed: false when the byte could not be written.
bool Wake(const WakePipe& pipe);
void CloseWakePipe(WakePipe* pipe);
