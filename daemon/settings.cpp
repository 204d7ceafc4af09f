// Built-in defaults and the reader of the settings file.
#include "daemon/settings.h"

#include <cstddef>
#include <cstring>

#include "platform/log.h"
#include "platform/paths.h"

SettingsRecord Settings;

void SetDefaultSettings(SettingsRecord* s)
{
    memset(s, 0, sizeof *s);
    s->SubtileType = 2;
    CopySettingText(s->Language, sizeof s->Language, "eng");
    s->RecDelay = 2;
    s->SuspendWhileRecording = 0;
    s->StartYPos = 0;
    s->WideStartYPos = -50;
    s->StartXPos = 60;
    s->CenterText = 1;
    s->TextColor = 31;
    s->OutlineColor = 24;
    s->BackgroundColor = 26;
    s->OutlineSize = 2;
    s->UseBackground = 1;
    s->FontSize = 46;
    s->WideFontSize = 34;
    s->RowSpace = 5;
    s->WideRowSpace = 5;
    CopySettingText(s->Font, sizeof s->Font, "/share/fonts/pakenham.ttf");
    s->UseExternalChannels = 1;
    s->UseExternalAudio = 1;
    s->ExternalSearchMode = 0;
    s->AutostartMode = 0;
    CopySettingText(s->WebLogin, sizeof s->WebLogin, "sunfleck");
    CopySettingText(s->WebPassword, sizeof s->WebPassword, "vole");
    s->WebPort = 80;
}

void CopySettingText(char* field, unsigned fieldSize, const char* value)
{
    strncpy(field, value, fieldSize - 1);
    field[fieldSize - 1] = '\0';
}

namespace {

// One row of the reader: the first pattern that yields a value handles the line.
struct ConfigPattern {
    const char* pattern;
    size_t offset;      // of the field in SettingsRecord
    unsigned textSize;  // 0 for a number
    const char* logFormat;
};

#define NUMBER(key, log) { #key " %i", offsetof(SettingsRecord, key), 0, log }
#define TEXT(key, log) { #key " %s", offsetof(SettingsRecord, key), sizeof(SettingsRecord::key), log }

// The order matters where one key begins another ("FontSize" before "Font").
const ConfigPattern kPatterns[] = {
    NUMBER(SubtileType, "confSubtitleType=%d\n"),
    TEXT(Language, "confLanguage=%s\n"),
    TEXT(SecondLanguage, "confLanguage2=%s\n"),
    NUMBER(RecDelay, "confRecDelay=%d\n"),
    NUMBER(SuspendWhileRecording, "confSuspendRec=%d\n"),
    NUMBER(StartYPos, "confStartY=%d\n"),
    NUMBER(StartXPos, "confStartX=%d\n"),
    NUMBER(CenterText, "confCenterX=%d\n"),
    NUMBER(TextColor, "confTextColor=%d\n"),
    NUMBER(OutlineColor, "confOutlineColor=%d\n"),
    NUMBER(BackgroundColor, "confBackgroundColor=%d\n"),
    NUMBER(OutlineSize, "confOutlineSize=%d\n"),
    NUMBER(UseBackground, "confUseBackground=%d\n"),
    NUMBER(FontSize, "confFontSize=%d\n"),
    NUMBER(RowSpace, "confRowSpace=%d\n"),
    TEXT(Font, "confFontName=%s\n"),
    NUMBER(UseExternalChannels, "confUseExternal=%d\n"),
    NUMBER(UseExternalAudio, "confUseExternalAudio=%d\n"),
    NUMBER(ExternalSearchMode, "confExternalSearchMode=%d\n"),
    NUMBER(AutostartMode, "confAutostartMode=%d\n"),
    NUMBER(WideStartYPos, "confStartY2=%d\n"),
    NUMBER(WideFontSize, "confFontSize2=%d\n"),
    NUMBER(WideRowSpace, "confRowSpace2=%d\n"),
    TEXT(WebLogin, "confWebLogin=%s\n"),
    TEXT(WebPassword, "confWebPassword=%s\n"),
    NUMBER(WebPort, "confWebPort=%d\n"),
};

#undef NUMBER
#undef TEXT

int32_t ClampOutlineSize(int32_t size)
{
    if (size > 0 && size <= 3)
        return size;
    LogPrintf("confOutlineSize invalid value.\n");
    return size <= 0 ? 0 : 3;
}

// Applies the first pattern that yields a value; a line of at most 99 characters
// cannot overflow the word buffer.
void ApplyConfigLine(const char* line)
{
    char* base = reinterpret_cast<char*>(&Settings);
    for (const ConfigPattern& p : kPatterns) {
        if (p.textSize != 0) {
            char word[100];
            if (sscanf(line, p.pattern, word) != 1)
                continue;
            char* field = base + p.offset;
            CopySettingText(field, p.textSize, word);
            LogPrintf(p.logFormat, field);
            return;
        }
        int value;
        if (sscanf(line, p.pattern, &value) != 1)
            continue;
        if (p.offset == offsetof(SettingsRecord, OutlineSize))
            value = ClampOutlineSize(value);
        memcpy(base + p.offset, &value, sizeof value);
        LogPrintf(p.logFormat, value);
        return;
    }
}

} // namespace

void ReadConfigs(FILE* file)
{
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
        return -1;
    }
    ReadConfigs(file);
    fclose(file);
    return 0;
}
