// Subtitle rows as broadcasters send them (EN 300 706 12.2): Double Height, then Start Box twice,
// the text, End Box.
#include "display/subtitle_text.h"

namespace {

const uint8_t kEndBox = 0x0A;
const uint8_t kStartBox = 0x0B;
const uint8_t kDoubleHeight = 0x0D;
const int kColumns = 40;
const uint8_t kWhite = 7;

int FindByte(const uint8_t* row, int from, uint8_t value)
{
    for (int i = from; i < kColumns; i++)
        if (row[i] == value)
            return i;
    return -1;
}

bool IsBlankRow(const uint8_t* row)
{
    for (int i = 0; i < kColumns; i++)
        if (row[i] != ' ')
            return false;
    return true;
}

// EN 300 706 12.2: every row starts in white; an alpha colour code (0x00-0x07) sets the
// colour from the next character on, the code itself showing as a space.
uint8_t ColourBefore(const uint8_t* row, int column)
{
    uint8_t colour = kWhite;
    for (int i = 0; i < column; i++)
        if (row[i] <= kWhite)
            colour = row[i];
    return colour;
}

}  // namespace

SubtitleRowKind ExtractSubtitleText(const uint8_t row[40], char text[kSubtitleTextBytes],
                                    uint8_t colours[kSubtitleTextBytes])
{
    text[0] = '\0';
    if (IsBlankRow(row))
        return kNoSubtitleRow;
    const int doubleHeight = FindByte(row, 0, kDoubleHeight);
    if (doubleHeight < 0)
        return kNoSubtitleRow;
    int start = -1;
    for (int j = doubleHeight + 1; j + 1 < kColumns; j++) {
        if (row[j] == kStartBox && row[j + 1] == kStartBox) {
            start = j + 2;
            break;
        }
    }
    if (start < 0 || start > kColumns - 1 || row[start] == kEndBox)
        return kBrokenSubtitleRow;
    int length = 0;
    uint8_t colour = ColourBefore(row, start);
    for (int i = start; i < kColumns && row[i] != kEndBox; i++) {
        if (row[i] <= kWhite)
            colour = row[i];
        if (colours != nullptr)
            colours[length] = colour;
        text[length++] = row[i] < 0x20 ? ' ' : char(row[i]);
    }
    text[length] = '\0';
    return kSubtitleRow;
}
