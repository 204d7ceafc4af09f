// Picking subtitle text out of teletext rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/subtitle_text.h"

namespace {

// Builds a 40-byte row from a string; "D" double height, "S" start box, "E" end box, "c" a colour.
std::string Row(const std::string& layout)
{
    // Columns the layout doesn't reach stay spaces, so Row("") is forty spaces; layout characters
    // past column 40 are dropped, and every other character, including a NUL, is copied as it
    // stands.
    std::string row(40, ' ');
    for (size_t i = 0; i < layout.size() && i < 40; i++) {
        switch (layout[i]) {
        case 'D':
            row[i] = 0x0D;
            break;
        case 'S':
            row[i] = 0x0B;
            break;
        case 'E':
            row[i] = 0x0A;
            break;
        case 'c':
            row[i] = 0x03;
            break;
        default:
            row[i] = layout[i];
        }
    }
    return row;
}

// Each case names the kind ExtractSubtitleText must return and the text it must leave; rows it
// does not take as subtitles must leave an empty string.
struct RowCase {
    const char* name;
    std::string row;
    SubtitleRowKind kind;
    const char* text;
};

TEST(ExtractSubtitleText, RowsAsBroadcast)
{
    // Example: in "cDSSword E" the colour code and double height come first and the start-box pair
    // sits in columns 2 and 3. The text then runs from column 4 up to the end box at column 9, so
    // the trailing space is kept as "word ".
    const RowCase cases[] = {
        {"blank row", Row(""), kNoSubtitleRow, ""},
        {"text without double height", Row("  plain text"), kNoSubtitleRow, ""},
        {"boxed word", Row("cDSSword E"), kSubtitleRow, "word "},
        {"text runs to the row's end", Row("DSS" + std::string(37, 'x')), kSubtitleRow,
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"colour code inside the box becomes a space", Row("DSSone cwoE"), kSubtitleRow, "one  wo"},
        {"only the first start-box pair counts", Row("DSSaSSbE"), kSubtitleRow, "a  b"},
        {"start boxes before double height", Row("SSDword"), kBrokenSubtitleRow, ""},
        {"double height without boxes", Row("Dword"), kBrokenSubtitleRow, ""},
        {"end box right after the pair", Row("DSSEword"), kBrokenSubtitleRow, ""},
        {"pair in the last two columns", Row(std::string(37, 'D') + "xSS"), kBrokenSubtitleRow, ""},
        {"single start box", Row("DS word"), kBrokenSubtitleRow, ""},
    };
    for (const RowCase& c : cases) {
        char text[kSubtitleTextBytes];
        // The 'Z' fill shows that ExtractSubtitleText writes the terminator itself, also for the
        // rows it rejects.
        memset(text, 'Z', sizeof text);
        const SubtitleRowKind kind = ExtractSubtitleText(reinterpret_cast<const uint8_t*>(c.row.data()), text);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
    }
}

// Each character's colour: white at the row's start, an alpha colour code (before the box or
// inside it) from the next character on; other control codes leave it.
TEST(ExtractSubtitleText, ColoursOfTheCharacters)
{
    // The expected digit is the value of the alpha colour code: 0x03 reads 3, 0x06 reads 6 and NUL
    // reads 0, while a row without a code reads 7. The black case builds its string with an
    // explicit length, because a literal containing a NUL would stop there.
    const struct {
        const char* name;
        std::string row;
        const char* colours;  // one digit per character of the text
    } cases[] = {
        {"plain row is white", Row("DSSabE"), "77"},
        {"yellow before the box", Row("DcSSabE"), "33"},
        {"colour before double height", std::string("\x06") + Row("DSSabE").substr(0, 39), "66"},
        {"speakers change inside the box",
         Row("DSS\x03"
             "ab \x06"
             "xyE"),
         "3333666"},
        {"alpha black", Row(std::string("DSS\0abE", 7)), "000"},
        {"mosaic and box codes keep the colour",
         Row("DcSSa\x13"
             "b\x0BxE"),
         "33333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char text[kSubtitleTextBytes];
        uint8_t colours[kSubtitleTextBytes];
        // ASSERT ends the case when the row is not taken as a subtitle, so no colours are read for
        // text that was never written.
        ASSERT_EQ(kSubtitleRow, ExtractSubtitleText(reinterpret_cast<const uint8_t*>(c.row.data()), text, colours));
        std::string got;
        // One colour is read per text byte, up to the terminator. In the mosaic case,
        // "a\x13b\x0Bx" gives the text a, space, b, space, x, and all five are colour 3.
        for (size_t i = 0; i < strlen(text); i++)
            got += char('0' + colours[i]);
        EXPECT_EQ(c.colours, got);
    }
}

}  // namespace
