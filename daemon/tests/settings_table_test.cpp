// The settings table against the record it describes and the lines it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "daemon/settings_table.h"

namespace {

size_t FieldSize(const SettingEntry& setting)
{
    return setting.textSize != 0 ? setting.textSize : sizeof(int32_t);
}

// A field added to the record without its entry, or two entries on one field, leave a gap or
// an overlap here.
TEST(SettingsTable, DescribesEveryFieldOfTheRecordOnce)
{
    std::vector<const SettingEntry*> byOffset;
    for (size_t i = 0; i < kSettingCount; i++)
        byOffset.push_back(&kSettingTable[i]);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const SettingEntry* a, const SettingEntry* b) { return a->offset < b->offset; });
    size_t end = 0;
    for (const SettingEntry* setting : byOffset) {
        EXPECT_EQ(setting->offset, end) << setting->key;
        end = setting->offset + FieldSize(*setting);
    }
    EXPECT_EQ(end, sizeof(SettingsRecord));
}

// A key that begins another ("Font", "FontSize") must be tried after it, or it takes its lines.
TEST(SettingsTable, EveryKeyLineReadsAsItsOwnSetting)
{
    for (size_t i = 0; i < kSettingCount; i++) {
        const SettingEntry& setting = kSettingTable[i];
        const std::string line = std::string(setting.key) + (setting.textSize != 0 ? " abc\n" : " 7\n");
        SettingValue value;
        const SettingEntry* read = ParseSettingLine(line.c_str(), &value);
        EXPECT_STREQ(read != nullptr ? read->key : "(no setting)", setting.key);
    }
}

}  // namespace
