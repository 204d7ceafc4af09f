// The log of the worker's functions that tezo-scan-ts calls: the tool has no worker's log, and
// its output is its own. Linked into the tool, this takes the place of platform/log.cpp's.
#include "platform/log.h"

void LogPrintf(const char*, ...) {}
