// The font engine: FreeType faces and 1-bit glyphs from its cache, drawn byte by byte into
// the OSD, with pair kerning, a slant switched by marker characters and a right-hand limit.
#include "display/framebuffer.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/paths.h"

namespace {

const int kMaxFaces = 10;
const int kMaxSizes = 20;
const FT_ULong kMaxCacheBytes = 0x400000;
// Larger glyphs do not fit the small-bitmap cache's byte-sized fields anyway.
const int kMaxFontSize = 255;

const char* FreeTypeErrorText(FT_Error error)
{
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
    {                     \
        0, nullptr        \
    }                     \
    }                     \
    ;
    static const struct {
        int code;
        const char* text;
    } texts[] =
#include FT_ERRORS_H
        for (int i = 0; texts[i].text != nullptr; i++)
    {
        if (texts[i].code == error)
            return texts[i].text;
    }
    return "unknown FreeType error";
}

// 26.6 fixed point to whole pixels, rounding down also for negative values.
int FloorPixels(FT_Pos value)
{
    return static_cast<int>(value >= 0 ? value / 64 : -((-value + 63) / 64));
}

}  // namespace

FT_Error RequestFace(FTC_FaceID, FT_Library library, FT_Pointer requestData, FT_Face* face)
{
    const FrameBuffer* display = static_cast<const FrameBuffer*>(requestData);
    const FT_Error error = FT_New_Face(library, RootedPath(display->fontPath).c_str(), 0, face);
    if (error != 0) {
        LogPrintf(" failed: %s", FreeTypeErrorText(error));
        return error;
    }
    FT_Select_Charmap(*face, FT_ENCODING_UNICODE);
    return 0;
}

void SlantShifts(unsigned height, int* shifts)
{
    // Stepped, not recomputed per row: the accumulated float error decides where the shift
    // drops (10 rows give 2, 1, 1, 1, 1, 0, ...).
    const float step = 0.2f;
    float shear = static_cast<float>(height * 0.2);
    for (unsigned row = 0; row < height; row++) {
        shifts[row] = static_cast<int>(shear);
        shear -= step;
    }
}

int FrameBuffer::SetUpFont()
{
    FT_Error error = FT_Init_FreeType(&library);
    if (error != 0) {
        LogPrintf("[FONT] <FT_Init_FreeType failed with Errorcode 0x%.2X>", error);
        library = nullptr;
        ReleaseScreen();
        return -1;
    }
    error = FTC_Manager_New(library, kMaxFaces, kMaxSizes, kMaxCacheBytes, RequestFace, this, &cacheManager);
    if (error != 0) {
        LogPrintf("[FONT] <FTC_Manager_New failed with Errorcode 0x%.2X>\n", error);
        cacheManager = nullptr;
        ReleaseFont();
        ReleaseScreen();
        return -1;
    }
    const char* failedStep = nullptr;
    error = FTC_SBitCache_New(cacheManager, &sbitCache);
    if (error != 0) {
        failedStep = "FTC_SBitCache_New";
    } else {
        error = FTC_Manager_LookupFace(cacheManager, fontPath, &face);
        if (error != 0)
            failedStep = "FTC_Manager_Lookup_Face";
    }
    if (failedStep != nullptr) {
        LogPrintf("[FONT] <%s failed with Errorcode 0x%.2X>\n", failedStep, error);
        ReleaseFont();
        ReleaseScreen();
        return -1;
    }
    imageType.face_id = fontPath;
    imageType.flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;
    useKerning = face->face_flags & FT_FACE_FLAG_KERNING;
    ForgetFaceAnswers();
    return 0;
}

void FrameBuffer::ForgetFaceAnswers()
{
    for (CharIndexMemo& memo : charIndexes)
        memo = {-1, 0};
    for (PairKerningMemo& memo : pairKernings)
        memo = {0, 0, 0, 0};
}

FT_UInt FrameBuffer::CharIndex(int ch)
{
    CharIndexMemo& memo = charIndexes[static_cast<unsigned>(ch) % kCharIndexMemos];
    if (memo.ch != ch)
        memo = {ch, FT_Get_Char_Index(face, static_cast<FT_ULong>(ch))};
    return memo.glyph;
}

// Kerning is scaled by the face's active size, the one SelectSize made the text's.
int FrameBuffer::PairKerning(FT_UInt left, FT_UInt right)
{
    const int size = static_cast<int>(imageType.width);
    PairKerningMemo& memo = pairKernings[(left * 31 + right) % kPairKerningMemos];
    if (memo.size != size || memo.left != left || memo.right != right) {
        FT_Vector delta;
        FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta);
        memo = {size, left, right, FloorPixels(delta.x)};
    }
    return memo.kern;
}

void FrameBuffer::ReleaseFont()
{
    // The manager owns the face and the cache.
    if (cacheManager != nullptr)
        FTC_Manager_Done(cacheManager);
    if (library != nullptr)
        FT_Done_FreeType(library);
    cacheManager = nullptr;
    sbitCache = nullptr;
    currentGlyph = nullptr;
    currentChar = -1;
    face = nullptr;
    library = nullptr;
}

void FrameBuffer::SelectSize(int size)
{
    imageType.width = static_cast<FT_UInt>(size);
    imageType.height = static_cast<FT_UInt>(size);
    italic = 0;
    previousGlyph = 0;
    currentChar = -1;
    if (!useKerning)
        return;
    // Kerning is scaled by the face's active size, which a cache hit does not switch; make
    // this text's size the active one (a lookup in the manager's list, no allocation).
    FTC_ScalerRec scaler = {};
    scaler.face_id = imageType.face_id;
    scaler.width = imageType.width;
    scaler.height = imageType.height;
    scaler.pixel = 1;
    FT_Size activeSize;
    FTC_Manager_LookupSize(cacheManager, &scaler, &activeSize);
}

// Finds the glyph of ch and loads its bitmap into currentGlyph: 0, or -1 after logging why.
// The glyph looked up last is still there (no other lookup has flushed it from the cache).
int FrameBuffer::LookUpGlyph(int ch, FT_UInt* glyph)
{
    if (ch == currentChar) {
        *glyph = currentIndex;
        return 0;
    }
    currentChar = -1;
    *glyph = CharIndex(ch);
    if (*glyph == 0) {
        LogPrintf("FB: <FT_Get_Char_Index for Char \"0x%x\" failed: \"undefined character code\">\n", ch);
        return -1;
    }
    const FT_Error error = FTC_SBitCache_Lookup(sbitCache, &imageType, *glyph, &currentGlyph, nullptr);
    if (error != 0) {
        LogPrintf("FB: <FTC_SBitCache_Lookup for Char \"%c\" failed with Errorcode 0x%.2X>\n", ch, error);
        return -1;
    }
    currentChar = ch;
    currentIndex = *glyph;
    return 0;
}

// A glyph's bits a byte at a time, only the rows on the screen (inside the mapping) and the
// columns that land inside the line: most of its bytes are blank, and a set bit is found by
// counting the zeros before it.
void FrameBuffer::PaintGlyph(int x, int y, int colour, const int* shifts)
{
    const FTC_SBit glyph = currentGlyph;
    if (glyph->buffer == nullptr || screen == nullptr || lineLength <= 0)
        return;
    const unsigned char value = static_cast<unsigned char>(colour);
    const long long top = static_cast<long long>(y) - glyph->top;
    const long long rows = std::min<long long>(kScreenHeight, mappedLength / static_cast<unsigned>(lineLength));
    const int firstRow = static_cast<int>(std::min<long long>(std::max<long long>(0, -top), glyph->height));
    const int endRow = static_cast<int>(std::max<long long>(firstRow, std::min<long long>(glyph->height, rows - top)));
    for (int r = firstRow; r < endRow; r++) {
        unsigned char* row = screen + static_cast<size_t>(top + r) * static_cast<unsigned>(lineLength);
        const unsigned char* bits = glyph->buffer + r * glyph->pitch;
        const int start = x + glyph->left + (shifts != nullptr ? shifts[r] : 0);
        const int first = std::max(0, -start);
        const int end = std::min<int>(glyph->width, lineLength - start);
        for (int c = first & ~7; c < end; c += 8) {
            unsigned byte = bits[c >> 3];
            if (c < first)
                byte &= 0xFFu >> (first - c);
            if (c + 8 > end)
                byte &= 0xFFu << (c + 8 - end);
            while (byte != 0) {
                const int bit = __builtin_clz(byte) - 24;
                row[start + c + bit] = value;
                byte &= ~(0x80u >> bit);
            }
        }
    }
}

int FrameBuffer::RenderChar(int ch, int x, int y, int limit, int colour)
{
    if (screen == nullptr)
        return 0;
    // Markers switch the slant and take the room of a space.
    if (ch == '<') {
        italic = 1;
        ch = ' ';
    }
    if (ch == '>') {
        italic = 0;
        ch = ' ';
    }
    if (ch == '_') {
        italic = !italic;
        ch = ' ';
    }
    FT_UInt glyph;
    if (LookUpGlyph(ch, &glyph) != 0)
        return 0;
    int kern = 0;
    if (useKerning) {
        kern = PairKerning(previousGlyph, glyph);
        previousGlyph = glyph;
    }
    const int advance = currentGlyph->xadvance;
    if (colour == kMeasureOnly)
        return advance + kern;
    if (x + advance >= limit)
        return -1;
    int shifts[256];
    if (italic)
        SlantShifts(currentGlyph->height, shifts);
    PaintGlyph(x + kern, y, colour, italic ? shifts : nullptr);
    return advance + kern;
}

int FrameBuffer::CharMetrics(int ch, int* height, int* depth)
{
    *height = 0;
    *depth = 0;
    FT_UInt glyph;
    if (screen == nullptr || LookUpGlyph(ch, &glyph) != 0)
        return 0;
    *height = currentGlyph->height;
    *depth = currentGlyph->height - currentGlyph->top;
    return *height;
}

void FrameBuffer::MeasureText(int size, const char32_t* text, int* width, int* tallest, int* deepest)
{
    *width = 0;
    *tallest = 0;
    *deepest = 0;
    if (screen == nullptr || text == nullptr || size < 1 || size > kMaxFontSize)
        return;
    SelectSize(size);
    for (const char32_t* p = text; *p != 0; p++) {
        *width += RenderChar(int(*p), kMeasureOnly, kMeasureOnly, kMeasureOnly, kMeasureOnly);
        int height;
        int depth;
        CharMetrics(int(*p), &height, &depth);
        *tallest = std::max(*tallest, height);
        *deepest = std::max(*deepest, depth);
    }
}

int FrameBuffer::DrawText(const char32_t* text, int x, int y, int width, int size, int colour, const uint8_t* colours)
{
    if (screen == nullptr || text == nullptr || size < 1 || size > kMaxFontSize)
        return 0;
    SelectSize(size);
    const int limit = x + width;
    const char32_t* p = text;
    for (; *p != 0; p++) {
        const int advance = RenderChar(int(*p), x, y, limit, colours != nullptr ? colours[p - text] : colour);
        if (advance == -1)
            break;
        x += advance;
    }
    return static_cast<int>(p - text);
}
