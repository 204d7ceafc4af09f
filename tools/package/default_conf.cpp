// Prints the settings file that holds the built-in defaults, for the package's example.
#include <cstdio>

#include "daemon/settings.h"
#include "daemon/settings_layout.h"

int main()
{
    SettingsRecord defaults;
    SetDefaultSettings(&defaults);
    if (WriteSettingsLayout(stdout, defaults) != 0 || fflush(stdout) != 0)
        return 1;
    return 0;
}
