// LogPrintf: formats into a fixed buffer so a runaway message is cut, never overflows.
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>

void LogPrintf(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    fprintf(stderr, "%s", buffer);
}
