// Log lines of tezo-box, prefixed so they stand apart from the worker's in a shared console.
#include "box/box_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

void BoxLog(const char* format, ...)
{
    static std::mutex lock;
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> guard(lock);
    fprintf(stderr, "tezo-box: %s\n", line);
    fflush(stderr);
}
