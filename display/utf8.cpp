// UTF-8 encoding and decoding, RFC 3629.
#include "display/utf8.h"

#include "display/charset.h"

namespace {

// Length of the well-formed sequence at utf8[i] and its code point; 0 when there is none.
size_t DecodeOne(const std::string& utf8, size_t i, char32_t* out)
{
    // Lead bytes C0, C1 and F5 to FF are refused, and so are continuation bytes and plain ASCII.
    // CodePointsFromUtf8 then copies such a byte as a code point of its own value, which gives the
    // same result for ASCII.
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    size_t length;
    char32_t value;
    char32_t least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string returns 0 before any byte past the end is read.
    if (i + length > utf8.size())
        return 0;
    for (size_t k = 1; k < length; k++) {
        const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (next & 0x3F);
    }
    // least refuses overlong forms: for example, E0 80 80 builds 0, which is below 0x800.
    // Surrogates and values past U+10FFFF are refused too.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *out = value;
    return length;
}

}  // namespace

std::string Utf8FromCodePoints(const char32_t* text)
{
    std::string out;
    for (const char32_t* p = text; *p != 0; p++) {
        const char32_t c = *p;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Example: U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string CodePointsFromUtf8(const std::string& utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        const size_t length = DecodeOne(utf8, i, &c);
        if (length == 0) {
            // A refused byte becomes the code point of its own value, and decoding retries at the
            // next byte, so C3 28 yields U+00C3 and then '('.
            out += char32_t(static_cast<unsigned char>(utf8[i]));
            i++;
        } else {
            out += c;
            i += length;
        }
    }
    return out;
}

std::string Utf8FromTeletext(int characterSet, const char* codes)
{
    // One zero-filled char32_t is made per code byte, plus the string's own terminator, so c_str()
    // marks the end of the decoded text for Utf8FromCodePoints.
    std::u32string text(std::char_traits<char>::length(codes), U'\0');
    DecodeTeletextText(characterSet, codes, &text[0]);
    return Utf8FromCodePoints(text.c_str());
}
