// The virtual receiver's OSD file: geometry and colour map up front, mapped pixels after.
#include "platform/osd_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_order.h"

namespace {

const size_t kColourMapOffset = 64;

// A few menu colours in the low indexes, as a skin would set them.
const uint8_t kMenuColours[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

}  // namespace

void DefaultOsdColourMap(uint8_t colourMap[256][4])
{
    memset(colourMap, 0, 256 * 4);
    for (int i = 1; i < 16; i++)
        memcpy(colourMap[i], kMenuColours[i], 3);
    for (int i = 16; i < 24; i++) {  // window backgrounds: dark blues
        colourMap[i][2] = uint8_t(64 + (i - 16) * 16);
        colourMap[i][1] = uint8_t((i - 16) * 8);
    }
    for (int i = 24; i < 32; i++) {  // black to white
        const uint8_t grey = uint8_t((i - 24) * 255 / 7);
        colourMap[i][0] = colourMap[i][1] = colourMap[i][2] = grey;
    }
    for (int i = 32; i < 248; i++) {  // a 6 x 6 x 6 colour cube
        const int c = i - 32;
        colourMap[i][0] = uint8_t(c / 36 * 51);
        colourMap[i][1] = uint8_t(c / 6 % 6 * 51);
        colourMap[i][2] = uint8_t(c % 6 * 51);
    }
    for (int i = 248; i < 256; i++)
        colourMap[i][0] = colourMap[i][1] = colourMap[i][2] = uint8_t(32 * (i - 247) - 1);
    colourMap[0][3] = 255;  // index 0 is see-through
}

int CreateOsdFile(const char* path, int lineLength)
{
    if (lineLength < kOsdWidth) {
        errno = EINVAL;
        return -1;
    }
    uint8_t header[kOsdHeaderSize] = {};
    memcpy(header, kOsdMagic, sizeof kOsdMagic);
    const uint32_t pixelBytes = uint32_t(lineLength) * kOsdHeight;
    PutBigEndian32(header + 8, kOsdWidth);
    PutBigEndian32(header + 12, kOsdHeight);
    PutBigEndian32(header + 16, uint32_t(lineLength));
    PutBigEndian32(header + 20, 8);
    PutBigEndian32(header + 24, pixelBytes);
    uint8_t colourMap[256][4];
    DefaultOsdColourMap(colourMap);
    memcpy(header + kColourMapOffset, colourMap, sizeof colourMap);

    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    const bool written = write(fd, header, sizeof header) == ssize_t(sizeof header) &&
                         ftruncate(fd, off_t(kOsdHeaderSize + pixelBytes)) == 0;
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return written ? 0 : -1;
}

int ReadOsdHeader(int fd, OsdHeader* header)
{
    uint8_t raw[kColourMapOffset + 256 * 4];
    if (pread(fd, raw, sizeof raw, 0) != ssize_t(sizeof raw) || memcmp(raw, kOsdMagic, sizeof kOsdMagic) != 0) {
        errno = EINVAL;
        return -1;
    }
    header->width = int(GetBigEndian32(raw + 8));
    header->height = int(GetBigEndian32(raw + 12));
    header->lineLength = int(GetBigEndian32(raw + 16));
    header->bitsPerPixel = int(GetBigEndian32(raw + 20));
    header->pixelBytes = GetBigEndian32(raw + 24);
    memcpy(header->colourMap, raw + kColourMapOffset, sizeof header->colourMap);
    // In 64 bits: a huge line length must not wrap round to a product that looks right.
    if (header->width != kOsdWidth || header->height != kOsdHeight || header->lineLength < kOsdWidth ||
        header->lineLength > kOsdLargestLineLength || header->bitsPerPixel != 8 ||
        uint64_t(header->pixelBytes) != uint64_t(uint32_t(header->lineLength)) * kOsdHeight) {
        errno = EINVAL;
        return -1;
    }
    // A short file would map without complaint and fault on the first pixel beyond its end.
    struct stat status;
    if (fstat(fd, &status) != 0 || uint64_t(status.st_size) < kOsdHeaderSize + uint64_t(header->pixelBytes)) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}
