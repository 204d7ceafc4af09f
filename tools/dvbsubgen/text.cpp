// Text to indexed bitmaps with FreeType's anti-aliased glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "tools/dvbsubgen/display_set.h"

namespace dvbsubgen {

// Owns one FreeType library and one face. OpenFont creates both and CloseFont releases both.
struct Font {
    FT_Library library;
    FT_Face face;
};

Font* OpenFont(const char* path)
{
    Font* font = new Font;
    if (FT_Init_FreeType(&font->library) != 0) {
        delete font;
        return nullptr;
    }
    // When the face fails, the library is released too, before the Font is deleted.
    if (FT_New_Face(font->library, path, 0, &font->face) != 0) {
        FT_Done_FreeType(font->library);
        delete font;
        return nullptr;
    }
    return font;
}

void CloseFont(Font* font)
{
    FT_Done_Face(font->face);
    FT_Done_FreeType(font->library);
    delete font;
}

// Two passes over the text. The first sums glyph advances into the width, and the second draws
// each glyph at the pen. Characters that fail to load are skipped in both passes.
Bitmap RenderText(Font* font, const std::string& text, int pixelSize, int levels)
{
    FT_Set_Pixel_Sizes(font->face, 0, FT_UInt(pixelSize));
    // FreeType metrics are 26.6 fixed point, so >> 6 gives whole pixels.
    const int ascender = int(font->face->size->metrics.ascender >> 6);
    const int descender = int(-font->face->size->metrics.descender >> 6);
    const int margin = 4;
    Bitmap bitmap;
    // Worked: ascender 28, descender 7 and margin 4 give 43, which rounds up to the even height
    // 44.
    bitmap.height = (ascender + descender + 2 * margin + 1) / 2 * 2;  // whole frames: two fields
    int width = 2 * margin;
    for (unsigned char c : text) {
        if (FT_Load_Char(font->face, c, FT_LOAD_DEFAULT) == 0)
            width += int(font->face->glyph->advance.x >> 6);
    }
    bitmap.width = width;
    bitmap.pixels.assign(size_t(bitmap.width * bitmap.height), 0);
    int penX = margin;
    for (unsigned char c : text) {
        if (FT_Load_Char(font->face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = font->face->glyph;
        for (int row = 0; row < int(glyph->bitmap.rows); row++) {
            // The baseline lies at margin + ascender, and bitmap_top is the glyph's top above it.
            const int y = margin + ascender - glyph->bitmap_top + row;
            for (int col = 0; col < int(glyph->bitmap.width); col++) {
                const int x = penX + glyph->bitmap_left + col;
                if (x < 0 || x >= bitmap.width || y < 0 || y >= bitmap.height)
                    continue;
                const int coverage = glyph->bitmap.buffer[row * glyph->bitmap.pitch + col];
                uint8_t& pixel = bitmap.pixels[size_t(y * bitmap.width + x)];
                // Coverage 0-255 scales to 0..levels with rounding: levels 15 and coverage 128
                // give (1920 + 127) / 255 = 8. Where glyphs overlap, the larger code is kept.
                pixel = std::max(pixel, uint8_t((coverage * levels + 127) / 255));
            }
        }
        penX += int(glyph->advance.x >> 6);
    }
    return bitmap;
}

}  // namespace dvbsubgen
