// The settings file exactly as the settings plug-in writes it; Tezo reads it back unchanged.
#pragma once
#include <cstdio>

#include "daemon/settings.h"

// Writes the whole file (header, then every key of the settings table under its comment);
// returns 0, or -1 on a write error.
int WriteSettingsLayout(FILE* file, const SettingsRecord& s);
