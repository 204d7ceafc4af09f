// Renders the written settings layout into memory.
#include "tests/support/settings_text.h"

#include <cstdio>
#include <cstdlib>

#include "daemon/settings_layout.h"

std::string SettingsFileText(const SettingsRecord& settings)
{
    char* text = nullptr;
    size_t size = 0;
    // open_memstream grows a malloc'd buffer. After fclose, text and size hold the written bytes,
    // which are copied and then freed.
    FILE* memory = open_memstream(&text, &size);
    WriteSettingsLayout(memory, settings);
    fclose(memory);
    std::string result(text, size);
    free(text);
    return result;
}
