// The settings file as the plug-in writes it, as a string for tests.
#pragma once
#include <string>

#include "daemon/settings.h"

std::string SettingsFileText(const SettingsRecord& settings);
