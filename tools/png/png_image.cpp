// PNG reading and writing of 8-bit indexed pictures with libpng.
#include "tools/png/png_image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace {

// Width and height limit given to libpng when reading.
const png_uint_32 kMaxSide = 8192;

// libpng reports errors by longjmp: the functions holding a jmp_buf keep only plain locals.
int WriteRows(png_structp png, png_infop info, FILE* file, const IndexedImage& image)
{
    // A libpng error longjmps back here, and setjmp then returns nonzero, so the result is -1. The
    // caller still destroys the structs and closes the file.
    if (setjmp(png_jmpbuf(png)))
        return -1;
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    png_byte opacity[256];
    // All 256 palette entries are written. A tRNS chunk is added only when some entry's opacity is
    // below 255.
    bool anySeeThrough = false;
    for (int i = 0; i < 256; i++) {
        palette[i].red = image.colourMap[i][0];
        palette[i].green = image.colourMap[i][1];
        palette[i].blue = image.colourMap[i][2];
        opacity[i] = image.colourMap[i][3];
        anySeeThrough = anySeeThrough || opacity[i] != 255;
    }
    png_set_PLTE(png, info, palette, 256);
    if (anySeeThrough)
        png_set_tRNS(png, info, opacity, 256, nullptr);
    png_write_info(png, info);
    for (int y = 0; y < image.height; y++)
        png_write_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width);
    png_write_end(png, info);
    return 0;
}

// Every entry starts as opaque black. Then the PLTE colours and tRNS opacities that exist are
// copied in. Entries past the palette stay black, and entries past tRNS stay opaque.
void TakeColourMap(png_structp png, png_infop info, IndexedImage* image)
{
    std::memset(image->colourMap, 0, sizeof image->colourMap);
    for (int i = 0; i < 256; i++)
        image->colourMap[i][3] = 255;
    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (png_get_PLTE(png, info, &palette, &paletteSize) == PNG_INFO_PLTE) {
        for (int i = 0; i < paletteSize && i < 256; i++) {
            image->colourMap[i][0] = palette[i].red;
            image->colourMap[i][1] = palette[i].green;
            image->colourMap[i][2] = palette[i].blue;
        }
    }
    png_bytep opacity = nullptr;
    int opacityCount = 0;
    if (png_get_tRNS(png, info, &opacity, &opacityCount, nullptr) == PNG_INFO_tRNS) {
        for (int i = 0; i < opacityCount && i < 256; i++)
            image->colourMap[i][3] = opacity[i];
    }
}

int ReadRows(png_structp png, png_infop info, FILE* file, IndexedImage* image)
{
    if (setjmp(png_jmpbuf(png)))
        return -1;
    png_init_io(png, file);
    // Pictures larger than 8192 on either side make libpng raise an error, which returns -1
    // through the setjmp.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        std::fprintf(stderr, "png: not a palette picture\n");
        return -1;
    }
    // Depths below 8 are unpacked to one byte per pixel.
    if (png_get_bit_depth(png, info) < 8)
        png_set_packing(png);
    // Returns 1 for a plain picture and 7 for an Adam7 interlaced one. Each pass reads every row
    // into the same buffer.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image->width = static_cast<int>(png_get_image_width(png, info));
    image->height = static_cast<int>(png_get_image_height(png, info));
    image->pixels.assign(static_cast<size_t>(image->width) * image->height, 0);
    // Taken after png_read_update_info, with the size already set.
    TakeColourMap(png, info, image);
    for (int pass = 0; pass < passes; pass++) {
        for (int y = 0; y < image->height; y++)
            png_read_row(png, image->pixels.data() + static_cast<size_t>(y) * image->width, nullptr);
    }
    png_read_end(png, nullptr);
    return 0;
}

}  // namespace

// The size and pixel count are checked before fopen, so a bad picture never creates a file.
int WritePng(const char* path, const IndexedImage& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        std::fprintf(stderr, "png: %s: picture of %dx%d with %zu pixels\n", path, image.width, image.height,
                     image.pixels.size());
        return -1;
    }
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return -1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    int result = info ? WriteRows(png, info, file, image) : -1;
    png_destroy_write_struct(&png, &info);
    // A failed fclose also makes the write fail.
    if (std::fclose(file) != 0)
        result = -1;
    if (result != 0)
        std::fprintf(stderr, "png: could not write %s\n", path);
    return result;
}

// The image is reset first and again on failure, so a failed read always leaves an empty picture.
int ReadPng(const char* path, IndexedImage* image)
{
    *image = IndexedImage();
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::perror(path);
        return -1;
    }
    png_byte signature[8];
    int result = -1;
    // Files shorter than 8 bytes or without the PNG signature fail before any libpng struct is
    // made.
    if (std::fread(signature, 1, sizeof signature, file) == sizeof signature &&
        png_sig_cmp(signature, 0, sizeof signature) == 0) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (info != nullptr) {
            // Tells libpng that the 8 signature bytes are already consumed.
            png_set_sig_bytes(png, sizeof signature);
            result = ReadRows(png, info, file, image);
        }
        png_destroy_read_struct(&png, &info, nullptr);
    }
    std::fclose(file);
    if (result != 0) {
        std::fprintf(stderr, "png: could not read %s\n", path);
        *image = IndexedImage();
    }
    return result;
}

// Copies a width x height window from (x, y) of a buffer whose rows lie stride bytes apart. The
// image takes the window's size and keeps its colour map. The window must lie inside the source.
void CopyPixels(const uint8_t* pixels, int stride, int x, int y, int width, int height, IndexedImage* image)
{
    image->width = width;
    image->height = height;
    image->pixels.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; row++)
        std::memcpy(image->pixels.data() + static_cast<size_t>(row) * width,
                    pixels + static_cast<size_t>(y + row) * stride + x, width);
}
