// The version strings the worker logs and the plug-in writes into the settings file.
#pragma once

#define TEZO_VERSION "0.80"
#define TEZO_CONF_VERSION "V0.80"
