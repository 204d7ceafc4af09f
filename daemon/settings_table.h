// Every setting described once: its key and field, default, reading, written layout and dialog
// row. The worker's reader, the layout writer and the plug-in's dialog all walk this table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "daemon/settings.h"

// How the settings dialog shows a setting.
enum class SettingRowKind {
    Choices,   // the fixed list `choices`
    Switch,    // 0 "<label>: OFF", 1 "<label>: ON"
    Range,     // from..to by step, then extra when not 0; `label` formats each value
    Tenths,    // a Range of tenths; `label` formats each as its whole and its tenth ("%d.%d")
    Colour,    // a Range of palette indexes, shown with a colour block
    Language,  // the language table, each word led by `label`
    Font,      // the fonts found on the box
    Text,      // a plain entry changed in the input window; `label` formats the value
};

struct SettingChoice {
    int value;
    const char* label;  // null ends a list
};

// The dialog's own colour that a colour row offers to take over when chosen.
enum class SkinColour { None, Foreground, Background };

struct SettingRow {
    SettingRowKind kind;
    const char* entry;  // the dialog's name for the row's entry, as its traces give it
    const char* help;   // multi-choice rows only
    const char* label;
    const SettingChoice* choices = nullptr;
    int from = 0, to = 0, step = 1, extra = 0;
    bool clamp = false;                  // a loaded value is limited to from..to
    const char* loading = nullptr;       // word of the "Loading" trace when not the key
    const char* inputTitle = nullptr;    // Text rows: the input window's title
    bool secret = false;                 // Text rows: the value is never shown
    SkinColour skin = SkinColour::None;  // Colour rows: the question and title asked first
    const char* question = nullptr;
    const char* title = nullptr;
};

struct SettingEntry {
    const char* key;
    const char* pattern;  // the key, white space and one value
    size_t offset;        // of the field in SettingsRecord
    unsigned textSize;    // 0 for a number
    int32_t number;       // defaults
    const char* text;
    const char* log;  // the worker's line for a value read
    // Lines written before the key after a blank line; null continues the group above.
    const char* comment;
    SettingRow row;
    // The worker's own check of a value read, which may log and correct it.
    int32_t (*check)(int32_t value) = nullptr;
};

// In the written order, which is also the order lines are tried in: a key that begins
// another ("Font", "FontSize") comes after it.
extern const SettingEntry kSettingTable[];
extern const size_t kSettingCount;

int32_t* SettingNumber(SettingsRecord* settings, const SettingEntry& setting);
const int32_t* SettingNumber(const SettingsRecord& settings, const SettingEntry& setting);
char* SettingText(SettingsRecord* settings, const SettingEntry& setting);
const char* SettingText(const SettingsRecord& settings, const SettingEntry& setting);

// One value as a settings line gives it; a word is at most one read of 99 characters.
struct SettingValue {
    int32_t number;
    char word[100];
};

// A number as the 32-bit box reads it with "%i" (white space, sign, 0x or 0 prefix): past the
// int range it becomes INT32_MAX or INT32_MIN on every build. False without a digit.
bool ReadSettingNumber(const char* text, int32_t* number);
// The first setting whose pattern reads a value from the line, or null.
const SettingEntry* ParseSettingLine(const char* line, SettingValue* value);
// Stores a parsed value into its field, a word cut to fit.
void StoreSettingValue(SettingsRecord* settings, const SettingEntry& setting, const SettingValue& value);
