// The worker's settings file reader over the built-in defaults.
#include <cstring>

#include "daemon/settings.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/memory_file.h"

namespace {

// True when a NUL lies within the field's `size` bytes, so reading it as a C string stays inside
// its array.
bool Terminated(const char* field, size_t size)
{
    return memchr(field, '\0', size) != nullptr;
}

}  // namespace

int FuzzSettingsFile(const uint8_t* data, size_t size)
{
    FILE* file = OpenMemoryFile(data, size);
    if (file == nullptr)
        return 0;
    // Defaults first: the global Settings would otherwise carry the previous input's values into
    // this one.
    SetDefaultSettings(&Settings);
    ReadConfigs(file);
    fclose(file);
    // Every text field must still end inside its array, whatever the file wrote.
    FUZZ_CHECK(Terminated(Settings.Language, sizeof Settings.Language));
    FUZZ_CHECK(Terminated(Settings.SecondLanguage, sizeof Settings.SecondLanguage));
    FUZZ_CHECK(Terminated(Settings.Font, sizeof Settings.Font));
    FUZZ_CHECK(Terminated(Settings.WebLogin, sizeof Settings.WebLogin));
    FUZZ_CHECK(Terminated(Settings.WebPassword, sizeof Settings.WebPassword));
    // The outline size must stay within 0 to 3, whatever the file held.
    FUZZ_CHECK(Settings.OutlineSize >= 0 && Settings.OutlineSize <= 3);
    return 0;
}
