// Reading and measuring the OSD file of a virtual receiver.
#include "tests/e2e/osd_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/osd_file.h"

bool OsdPicture::Load(const std::string& osdPath)
{
    // O_CLOEXEC keeps the descriptor from leaking into any process the test starts while the file
    // is open.
    const int fd = open(osdPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    OsdHeader header;
    // ReadOsdHeader reports success as 0; only then are the line length and the pixel byte count
    // taken from the header.
    bool loaded = ReadOsdHeader(fd, &header) == 0;
    if (loaded) {
        lineLength_ = header.lineLength;
        pixels_.resize(header.pixelBytes);
        // The pixels follow the fixed-size header, so they are read at offset kOsdHeaderSize; a
        // short read makes the whole load fail.
        loaded = pread(fd, pixels_.data(), pixels_.size(), off_t(kOsdHeaderSize)) == ssize_t(pixels_.size());
    }
    close(fd);
    return loaded;
}

bool OsdPicture::IsBlank() const
{
    // Only the kOsdWidth visible columns of each row are scanned, so bytes past the width in a
    // longer line are ignored.
    for (int y = 0; y < kOsdHeight; y++)
        for (int x = 0; x < kOsdWidth; x++)
            if (At(x, y) != 0)
                return false;
    return true;
}

PixelExtent OsdPicture::Extent(uint8_t colour, int first, int last) const
{
    PixelExtent e;
    // Rows are clamped to 0..kOsdHeight-1. Because top and left start past the picture and bottom
    // and right at -1, the first match sets all four: a lone pixel at (10, 20) gives top = bottom
    // = 20, left = right = 10, count 1.
    for (int y = first < 0 ? 0 : first; y <= last && y < kOsdHeight; y++) {
        for (int x = 0; x < kOsdWidth; x++) {
            if (At(x, y) != colour)
                continue;
            e.count++;
            e.top = y < e.top ? y : e.top;
            e.bottom = y > e.bottom ? y : e.bottom;
            e.left = x < e.left ? x : e.left;
            e.right = x > e.right ? x : e.right;
        }
    }
    return e;
}

std::set<uint8_t> OsdPicture::Colours() const
{
    std::set<uint8_t> colours;
    for (int y = 0; y < kOsdHeight; y++)
        for (int x = 0; x < kOsdWidth; x++)
            colours.insert(At(x, y));
    return colours;
}

std::vector<uint8_t> OsdPicture::Region(int x, int y, int width, int height) const
{
    std::vector<uint8_t> region;
    // Row-major order: a 2 x 2 region at (5, 5) yields the pixels (5,5), (6,5), (5,6), (6,6).
    for (int row = y; row < y + height; row++)
        for (int column = x; column < x + width; column++)
            region.push_back(At(column, row));
    return region;
}
