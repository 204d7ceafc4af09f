// Built-in defaults and the reader of the settings file, both walking the settings table.
#include "daemon/settings.h"

#include <cstdlib>
#include <cstring>

#include "daemon/settings_table.h"
#include "platform/log.h"
#include "platform/paths.h"

SettingsRecord Settings;

// Zeroes the whole record first, then walks the table. Text entries get their default, cut to fit
// the field, and number entries get their number.
void SetDefaultSettings(SettingsRecord* s)
{
    memset(s, 0, sizeof *s);
    for (size_t i = 0; i < kSettingCount; i++) {
        const SettingEntry& setting = kSettingTable[i];
        if (setting.textSize != 0)
            CopySettingText(SettingText(s, setting), setting.textSize, setting.text);
        else
            *SettingNumber(s, setting) = setting.number;
    }
}

void CopySettingText(char* field, unsigned fieldSize, const char* value)
{
    // Copies at most fieldSize-1 bytes and always terminates, so a field of size 4 given abcdef
    // holds abc. Callers pass only a non-zero textSize.
    strncpy(field, value, fieldSize - 1);
    field[fieldSize - 1] = '\0';
}

int32_t* SettingNumber(SettingsRecord* settings, const SettingEntry& setting)
{
    // The field at setting.offset must be an int32_t for this cast to hold. Only the table ties
    // offsets to types.
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(settings) + setting.offset);
}

const int32_t* SettingNumber(const SettingsRecord& settings, const SettingEntry& setting)
{
    return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(&settings) + setting.offset);
}

char* SettingText(SettingsRecord* settings, const SettingEntry& setting)
{
    return reinterpret_cast<char*>(settings) + setting.offset;
}

const char* SettingText(const SettingsRecord& settings, const SettingEntry& setting)
{
    return reinterpret_cast<const char*>(&settings) + setting.offset;
}

bool ReadSettingNumber(const char* text, int32_t* number)
{
    char* end = nullptr;
    // 64 bits hold every value of 32 and saturate themselves past theirs.
    const long long value = strtoll(text, &end, 0);
    // Base 0 accepts 0x hex and leading-zero octal, so 010 reads as 8, and 5000000000 clamps to
    // INT32_MAX. Text after the number is allowed; only text with no number at its start fails.
    if (end == text)
        return false;
    *number = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    return true;
}

namespace {

// "<key> %i" as the box's scanf reads it: the key from the line's first character, then the
// number (the pattern's blank and the conversion both skip white space).
bool ReadNumberLine(const char* line, const char* key, int32_t* number)
{
    // The key must start at the line's first character and is matched as a prefix, so the number
    // may follow with or without blanks.
    const size_t length = strlen(key);
    return strncmp(line, key, length) == 0 && ReadSettingNumber(line + length, number);
}

}  // namespace

const SettingEntry* ParseSettingLine(const char* line, SettingValue* value)
{
    // Entries are tried in table order and the first that reads wins. A key that is a prefix of a
    // later key therefore takes that key's lines when it comes first.
    for (size_t i = 0; i < kSettingCount; i++) {
        const SettingEntry& setting = kSettingTable[i];
        // A line of at most 99 characters cannot overflow the word.
        const bool read = setting.textSize != 0 ? sscanf(line, setting.pattern, value->word) == 1
                                                : ReadNumberLine(line, setting.key, &value->number);
        if (read)
            return &setting;
    }
    return nullptr;
}

void StoreSettingValue(SettingsRecord* settings, const SettingEntry& setting, const SettingValue& value)
{
    if (setting.textSize != 0)
        CopySettingText(SettingText(settings, setting), setting.textSize, value.word);
    else
        *SettingNumber(settings, setting) = value.number;
}

namespace {

void ApplyConfigLine(const char* line)
{
    SettingValue value;
    const SettingEntry* setting = ParseSettingLine(line, &value);
    if (setting == nullptr)
        return;
    if (setting->check != nullptr)
        value.number = setting->check(value.number);
    // The value is stored after its check, so the log shows the stored value rather than the one
    // on the line.
    StoreSettingValue(&Settings, *setting, value);
    if (setting->textSize != 0)
        LogPrintf(setting->log, SettingText(Settings, *setting));
    else
        LogPrintf(setting->log, *SettingNumber(Settings, *setting));
}

}  // namespace

void ReadConfigs(FILE* file)
{
    // fgets splits a line longer than 99 characters into pieces, and each piece is parsed as a
    // line of its own.
    char line[100];
    while (fgets(line, sizeof line, file) != nullptr)
        ApplyConfigLine(line);
}

int LoadConfigs()
{
    LogPrintf("LoadConfigs()\n");
    FILE* file = fopen(RootedPath(TEZO_CONF_PATH).c_str(), "rt");
    if (file == nullptr) {
        LogPrintf("TezoApp: WARNING...no config file. Use defaults!");
        // Without a file, the defaults already set stay in force.
        return -1;
    }
    ReadConfigs(file);
    fclose(file);
    return 0;
}
