// The kinds of bit error told since the reception started, by their format.
#include "teletext/bit_error_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/log.h"

namespace {

// More than every kind the packet steps know.
const int kKinds = 16;
const char* told[kKinds];
int toldCount = 0;

bool Told(const char* format)
{
    for (int k = 0; k < toldCount; k++)
        if (strcmp(told[k], format) == 0)
            return true;
    return false;
}

}  // namespace

void LogBitError(const char* format, ...)
{
    if (Told(format))
        return;
    if (toldCount < kKinds)
        told[toldCount++] = format;
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    LogPrintf("%s", line);
}

void ForgetBitErrors()
{
    toldCount = 0;
}
