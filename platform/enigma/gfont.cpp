// FreeType rendering of the GUI font. The face is loaded once, on first use; text is decoded
// as UTF-8 with stray bytes taken as Latin-1.
#include "platform/enigma/gfont.h"

#include <cstdlib>
#include <map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

const char* const kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Glyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int advance = 0;
    std::vector<uint8_t> bits;  // one byte per pixel, 0 or 1
};

struct GuiFont {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::map<unsigned, Glyph> glyphs;

    GuiFont()
    {
        // An unset or empty variable falls back to the built-in path.
        const char* path = getenv("TEZO_GUI_FONT");
        if (path == nullptr || path[0] == '\0')
            path = kDefaultFontPath;
        // If FreeType or the face fails to load, face stays null. Glyphs then come back empty, and
        // the metric functions return values based on kGuiFontPixels.
        if (FT_Init_FreeType(&library) != 0)
            return;
        if (FT_New_Face(library, path, 0, &face) != 0) {
            face = nullptr;
            return;
        }
        // A width of 0 tells FreeType to match the width to the pixel height.
        FT_Set_Pixel_Sizes(face, 0, kGuiFontPixels);
    }
    ~GuiFont()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    const Glyph& get(unsigned code)
    {
        auto found = glyphs.find(code);
        if (found != glyphs.end())
            return found->second;
        // The entry is created before loading, so a character that fails to load is cached as an
        // empty glyph with zero advance and is not retried.
        Glyph& g = glyphs[code];
        if (face == nullptr || FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            return g;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.width = int(bitmap.width);
        g.rows = int(bitmap.rows);
        // The advance is in 26.6 fixed point; shifting by 6 gives whole pixels.
        g.advance = int(face->glyph->advance.x >> 6);
        g.bits.resize(size_t(g.width) * g.rows);
        for (int y = 0; y < g.rows; y++) {
            // pitch is the byte length of one bitmap row.
            const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
            for (int x = 0; x < g.width; x++)
                g.bits[size_t(y) * g.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        return g;
    }
};

GuiFont& Font()
{
    static GuiFont font;
    return font;
}

// Next code point of UTF-8 text; a byte that starts no valid sequence stands for itself.
unsigned NextCodePoint(const std::string& text, size_t* at)
{
    const uint8_t first = uint8_t(text[*at]);
    // The lead byte sets how many continuation bytes follow: one from 0xC0, two from 0xE0, three
    // from 0xF0.
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    // Plain ASCII, stray continuation bytes, leads of 0xF8 and above, and a sequence cut off by
    // the end of the text are each returned as a single byte.
    if (extra == 0 || first >= 0xF8 || *at + extra >= text.size()) {
        (*at)++;
        return first;
    }
    // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. For example, C3 A9 gives 0x03 here, then (0x03 << 6) | 0x29 = 0xE9.
    unsigned code = first & (0x3F >> extra);
    for (int i = 1; i <= extra; i++) {
        const uint8_t next = uint8_t(text[*at + i]);
        // A byte not of the form 10xxxxxx breaks the sequence; only the lead byte is consumed, so
        // the next byte is read afresh.
        if ((next & 0xC0) != 0x80) {
            (*at)++;
            return first;
        }
        code = (code << 6) | (next & 0x3F);
    }
    *at += size_t(extra) + 1;
    return code;
}

}  // namespace

int FontTextWidth(const std::string& text)
{
    int width = 0;
    for (size_t at = 0; at < text.size();)
        width += Font().get(NextCodePoint(text, &at)).advance;
    return width;
}

int FontAscender()
{
    FT_Face face = Font().face;
    // 26.6 metrics are shifted to pixels; without a face, kGuiFontPixels is returned.
    return face ? int(face->size->metrics.ascender >> 6) : kGuiFontPixels;
}

int FontLineHeight()
{
    FT_Face face = Font().face;
    return face ? int(face->size->metrics.height >> 6) : kGuiFontPixels + 4;
}

void FontDrawText(const gSurface& surface, const eRect& clip, int x, int baseline, const std::string& text,
                  uint8_t colour)
{
    for (size_t at = 0; at < text.size();) {
        const Glyph& g = Font().get(NextCodePoint(text, &at));
        for (int gy = 0; gy < g.rows; gy++) {
            // g.top is the glyph's height above the baseline, so row 0 lands at baseline - top.
            const int py = baseline - g.top + gy;
            if (py < clip.top() || py >= clip.bottom())
                continue;
            for (int gx = 0; gx < g.width; gx++) {
                const int px = x + g.left + gx;
                // Only set bits are written, leaving the background behind the text as it is;
                // pixels outside clip are skipped.
                if (px >= clip.left() && px < clip.right() && g.bits[size_t(gy) * g.width + gx])
                    surface.pixels[size_t(py) * surface.stride + px] = colour;
            }
        }
        // The pen moves by the advance even for glyphs with no bitmap, such as spaces.
        x += g.advance;
    }
}
