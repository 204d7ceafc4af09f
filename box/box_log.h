// The virtual receiver's log: one line per request and per change of state, on stderr.
#pragma once

void BoxLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
