// The renderer's reading of subtitle rows: three bytes of language code, then 40-byte rows,
// each through the row extraction, its colours and the characters of that language, with the
// row's last two bytes standing in for what a page signals.
#include <cstring>
#include <string>

#include "display/charset.h"
#include "display/subtitle_text.h"
#include "fuzz/fuzz_targets.h"

int FuzzSubtitleText(const uint8_t* data, size_t size)
{
    const size_t kRowBytes = 40;
    if (size < 3)
        return 0;
    char language[4] = {char(data[0]), char(data[1]), char(data[2]), '\0'};
    for (size_t at = 3; at + kRowBytes <= size; at += kRowBytes) {
        uint8_t row[kRowBytes];
        memcpy(row, data + at, kRowBytes);
        char text[kSubtitleTextBytes];
        uint8_t colours[kSubtitleTextBytes];
        const SubtitleRowKind kind = ExtractSubtitleText(row, text, colours);
        FUZZ_CHECK(memchr(text, '\0', sizeof text) != nullptr);
        if (kind != kSubtitleRow)
            continue;
        const size_t length = strlen(text);
        for (size_t i = 0; i < length; i++)
            FUZZ_CHECK(colours[i] <= 7);
        char32_t line[kSubtitleTextBytes];
        const int national = row[39] % 9 - 1;
        const int designation = int(row[38]) - 1;
        DecodeTeletextText(ChooseCharacterSet(language, national, designation), text, line);
        FUZZ_CHECK(std::char_traits<char32_t>::length(line) == length);
    }
    return 0;
}
