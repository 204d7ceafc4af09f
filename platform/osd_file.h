// The virtual receiver's on-screen display: a file with a one-page header (geometry and
// enigma's colour map, big-endian) followed by the 8-bit pixels, which are mapped.
#pragma once
#include <cstddef>
#include <cstdint>

const uint8_t kOsdMagic[8] = {'T', 'E', 'Z', 'O', 'O', 'S', 'D', '1'};
const size_t kOsdHeaderSize = 4096;
const int kOsdWidth = 720;
const int kOsdHeight = 576;
// The longest line a header may give: no display pads a 720-pixel line further.
const int kOsdLargestLineLength = 4096;

// Header: magic[8], width, height, lineLength, bitsPerPixel, pixelBytes (uint32 each,
// big-endian), then 256 colour map entries of red, green, blue, alpha (alpha 0 = opaque,
// 255 = see-through).
struct OsdHeader {
    int width;
    int height;
    int lineLength;
    int bitsPerPixel;
    unsigned pixelBytes;
    uint8_t colourMap[256][4];
};

// enigma's standard colour map: index 0 see-through, 24-31 black to white.
void DefaultOsdColourMap(uint8_t colourMap[256][4]);
// Creates (or replaces) an OSD file of 720 x 576 with the given line length, all pixels 0.
int CreateOsdFile(const char* path, int lineLength);
// Reads and checks the header of an open OSD file (sizes in 64 bits, the line length at most
// kOsdLargestLineLength, the file long enough): 0, or -1 with errno set.
int ReadOsdHeader(int fd, OsdHeader* header);
