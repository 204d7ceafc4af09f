// 8-bit indexed pictures as PNG files: OSD snapshots and the golden pictures of the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One byte per pixel, rows stored one after another without padding. Colour map entries are
// red, green, blue, alpha with PNG's meaning of alpha: 255 opaque, 0 see-through (the OSD
// file's header stores the inverse).
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t colourMap[256][4] = {};

    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Writes the picture as an 8-bit palette PNG with all 256 colour map entries (and their
// transparency when any entry is not opaque): 0, or -1 after a message on standard error.
int WritePng(const char* path, const IndexedImage& image);

// Reads a palette PNG (any bit depth) into indexes and colour map; entries the file does not
// define are black and opaque: 0, or -1 after a message on standard error (missing file, not
// a PNG, not a palette picture, damaged data).
int ReadPng(const char* path, IndexedImage* image);

// Copies the rectangle (x, y, width, height) of pixels starting at `pixels` with `stride`
// bytes per row into image; the caller keeps the rectangle inside the source.
void CopyPixels(const uint8_t* pixels, int stride, int x, int y, int width, int height, IndexedImage* image);
