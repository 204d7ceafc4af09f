// The on-screen display as the worker draws into it: the mapped 8-bit screen, its three pixel
// operations and the FreeType font engine that draws text into it.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include <linux/fb.h>

#include "display/screen_area.h"
#include "platform/fbdev.h"

// The colour that makes RenderChar measure instead of draw.
const int kMeasureOnly = -1;

// What the face answers the same way every time, kept for the characters and pairs it was asked
// last (direct-mapped): a subtitle line is measured and drawn at a size over and over.
struct CharIndexMemo {
    int ch;  // -1 for none
    FT_UInt glyph;
};
const int kCharIndexMemos = 256;
struct PairKerningMemo {
    int size;  // 0 for none
    FT_UInt left;
    FT_UInt right;
    int kern;  // whole pixels
};
const int kPairKerningMemos = 1024;

// FreeType's face requester for the cache manager; request data is the FrameBuffer.
FT_Error RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer requestData, FT_Face* face);

// Fills shifts[0 .. height-1] with the rightward shift of each row of a slanted glyph:
// trunc(0.2 * height) for the top row, shrinking by 0.2 per row in single precision.
void SlantShifts(unsigned height, int* shifts);

class FrameBuffer {
public:
    FrameBuffer();
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Opens /dev/fb/0, maps it and sets up the font; on failure screen stays null and every
    // operation below does nothing.
    void Open(const char* fontFile);
    void Close();
    void SetConsoleGraphics();
    // True when a mapped screen's file no longer backs the whole mapping (the virtual
    // receiver's OSD file cut short): any touch of the screen would then fault.
    bool ScreenCutShort();

    // Pixel operations, clipped to rows 0..575 and to the line inside the mapping.
    void FillRect(int x, int y, int width, int height, int colour);
    void ClearRow(int y);
    // count pixels from (x, y) rightwards, pixel i in colours[indices[i]]; colours below 0
    // leave their pixel as it is.
    void PutIndexedRow(int x, int y, const uint8_t* indices, const int16_t colours[256], int count);
    unsigned char ReadPixel(int x, int y);
    // The colour map enigma has loaded: 0, or -1 without a screen or when it cannot be read.
    int ReadColourMap(ColourMapEntry map[256]);

    // Text: zero-terminated Unicode code points; "<" and ">" switch the slant on and off, "_"
    // toggles it. y is the baseline. DrawText takes the colour of each character from
    // `colours` when given, and returns how many characters it drew before the limit.
    int RenderChar(int ch, int x, int y, int limit, int colour);
    int CharMetrics(int ch, int* height, int* depth);
    void MeasureText(int size, const char32_t* text, int* width, int* tallest, int* deepest);
    int DrawText(const char32_t* text, int x, int y, int width, int size, int colour, const uint8_t* colours = nullptr);

    // Font engine state.
    FT_Library library;
    FTC_Manager cacheManager;
    FTC_SBitCache sbitCache;
    FTC_SBit currentGlyph;
    // The character currentGlyph was looked up for at the size selected (-1 for none) and its
    // glyph index: measuring asks for a character's advance and then for its height.
    int currentChar;
    FT_UInt currentIndex;
    FTC_ImageTypeRec imageType;
    FT_Face face;
    unsigned previousGlyph;
    unsigned useKerning;
    unsigned char italic;
    CharIndexMemo charIndexes[kCharIndexMemos];
    PairKerningMemo pairKernings[kPairKerningMemos];

    // Device state.
    int fd;
    int lineLength;
    unsigned mappedLength;
    fb_var_screeninfo varInfo;
    char fontPath[256];
    unsigned char* screen;

private:
    int SetUpFont();
    void ReleaseFont();
    void ReleaseScreen();
    int LookUpGlyph(int ch, FT_UInt* glyph);
    void ForgetFaceAnswers();
    FT_UInt CharIndex(int ch);
    int PairKerning(FT_UInt left, FT_UInt right);
    void SelectSize(int size);
    void PaintGlyph(int x, int y, int colour, const int* shifts);
    unsigned char* RowStart(int y);
};
