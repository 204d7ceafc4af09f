// The one log function of Tezo: printf-style, to standard error, nothing added.
#pragma once

void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
