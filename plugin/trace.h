// The plug-in's trace calls: kept where they help reading the code, printing nothing, since
// the plug-in runs inside the GUI's process and must not write to its console.
#pragma once

inline void tDebug(const char*, ...) __attribute__((format(printf, 1, 2)));
inline void tDebug(const char*, ...) {}
