// The virtual receiver's on-screen display as a test reads it: one copy of the 8-bit pixels
// and the few measures the end-to-end tests compare (where a colour lies, which colours show).
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The rows and columns a colour occupies; empty when count is 0.
struct PixelExtent {
    int top = 576;
    int bottom = -1;
    int left = 720;
    int right = -1;
    long count = 0;
};

class OsdPicture {
public:
    // Reads the OSD file (header, then lineLength x 576 pixels); false when it is not one.
    bool Load(const std::string& osdPath);

    uint8_t At(int x, int y) const { return pixels_[size_t(y) * lineLength_ + x]; }
    bool IsBlank() const;
    // Where colour lies within rows first..last.
    PixelExtent Extent(uint8_t colour, int first = 0, int last = 575) const;
    std::set<uint8_t> Colours() const;
    // Pixels of the rectangle, row by row, for comparing a region before and after.
    std::vector<uint8_t> Region(int x, int y, int width, int height) const;

private:
    int lineLength_ = 0;
    std::vector<uint8_t> pixels_;
};
