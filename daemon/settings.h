// The settings record, its built-in defaults and the settings file that fills it.
#pragma once
#include <cstdint>
#include <cstdio>

// Field names are the settings file's keys; each field is described once in the settings
// table (daemon/settings_table.h), which every reader and writer of the file walks.
struct SettingsRecord {
    int32_t SubtileType;
    char Language[4];
    char SecondLanguage[4];
    int32_t RecDelay;
    int32_t SuspendWhileRecording;
    int32_t StartYPos;
    int32_t WideStartYPos;
    int32_t StartXPos;
    int32_t CenterText;
    int32_t TextColor;
    int32_t OutlineColor;
    int32_t BackgroundColor;
    int32_t OutlineSize;
    int32_t UseBackground;
    int32_t FontSize;
    int32_t WideFontSize;
    int32_t RowSpace;
    int32_t WideRowSpace;
    char Font[256];
    int32_t UseExternalChannels;
    int32_t UseExternalAudio;
    int32_t ExternalSearchMode;
    int32_t AutostartMode;
    char WebLogin[32];
    char WebPassword[32];
    int32_t WebPort;
    int32_t UseTeletextColors;
    int32_t UseOnAirPages;
    int32_t UseDvbSubtitles;
    int32_t SubtitleDelay;  // tenths of a second
};

extern SettingsRecord Settings;

#define TEZO_CONF_PATH "/var/tuxbox/config/Tezo/Tezo.conf"

void SetDefaultSettings(SettingsRecord* settings);

// Reads the settings file into Settings: 0 after reading it, -1 when it cannot be opened.
int LoadConfigs();
// Applies the settings lines of an open file, read 99 characters at a time, to Settings.
void ReadConfigs(FILE* file);

// Copies a one-word value into a fixed field, cut to fit and always terminated.
void CopySettingText(char* field, unsigned fieldSize, const char* value);
