// Where the receiver's fixed paths live: under TEZO_ROOT when it is set (a virtual receiver,
// a test), at the real root otherwise (the box).
#pragma once
#include <string>

// The absolute receiver path as seen by this process. Log lines keep the unrooted path.
std::string RootedPath(const char* path);
