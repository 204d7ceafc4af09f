// Mapping, enigma's menu window and the composed picture of the virtual OSD.
#include "box/osd_surface.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "box/png_rgb.h"

namespace {

// The menu window: skin indexes 1 (title blue), 7 (grey frame), 17 (dark blue body),
// 9 (highlight) and 15 (white entries), none of them the subtitle defaults 24, 26, 31.
const int kMenuX = 140, kMenuY = 110, kMenuWidth = 440, kMenuHeight = 300;
const uint8_t kMenuTitle = 1, kMenuFrame = 7, kMenuBody = 17, kMenuHighlight = 9, kMenuEntry = 15;

void TestPicture(int x, int y, uint8_t rgb[3])
{
    // A calm grey ramp with a faint grid, so see-through and black OSD pixels both show.
    const int base = 112 - y * 48 / kOsdHeight;
    const int grid = ((x / 48 + y / 48) & 1) ? 6 : 0;
    rgb[0] = uint8_t(base + grid);
    rgb[1] = uint8_t(base + grid + 4);
    rgb[2] = uint8_t(base + grid + 10);
}

}  // namespace

OsdSurface::~OsdSurface()
{
    if (mapping_ != nullptr)
        munmap(mapping_, mappedLength_);
    if (fd_ >= 0)
        close(fd_);
}

int OsdSurface::Open(const std::string& path, std::string* error)
{
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + strerror(errno);
        return -1;
    }
    // The header's sizes are checked in 64 bits against the file's length.
    if (ReadOsdHeader(fd, &header_) != 0) {
        close(fd);
        *error = path + ": not an OSD file (bad header, or shorter than its header says)";
        return -1;
    }
    mappedLength_ = kOsdHeaderSize + header_.pixelBytes;
    void* mapping = mmap(nullptr, mappedLength_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        close(fd);
        *error = path + ": mmap: " + strerror(errno);
        return -1;
    }
    fd_ = fd;
    path_ = path;
    mapping_ = static_cast<uint8_t*>(mapping);
    pixels_ = mapping_ + kOsdHeaderSize;
    return 0;
}

bool OsdSurface::Intact(std::string* error) const
{
    struct stat status;
    if (fstat(fd_, &status) == 0 && uint64_t(status.st_size) >= mappedLength_)
        return true;
    *error = path_ + ": the OSD file was cut short (" + std::to_string(uint64_t(status.st_size)) + " of " +
             std::to_string(mappedLength_) + " bytes)";
    return false;
}

void OsdSurface::FillRect(int x, int y, int width, int height, uint8_t colour)
{
    const int left = std::max(0, x), right = std::min(kOsdWidth, x + width);
    const int top = std::max(0, y), bottom = std::min(kOsdHeight, y + height);
    for (int row = top; row < bottom && left < right; row++)
        memset(pixels_ + size_t(row) * header_.lineLength + left, colour, size_t(right - left));
}

int OsdSurface::ShowMenu(std::string* error)
{
    auto guard = Lock();
    if (!Intact(error))
        return -1;
    FillRect(kMenuX, kMenuY, kMenuWidth, kMenuHeight, kMenuFrame);
    FillRect(kMenuX + 3, kMenuY + 3, kMenuWidth - 6, 34, kMenuTitle);
    FillRect(kMenuX + 3, kMenuY + 40, kMenuWidth - 6, kMenuHeight - 43, kMenuBody);
    for (int entry = 0; entry < 6; entry++) {
        const int top = kMenuY + 56 + entry * 38;
        if (entry == 1)
            FillRect(kMenuX + 12, top - 6, kMenuWidth - 24, 30, kMenuHighlight);
        FillRect(kMenuX + 24, top + 4, 120 + (entry * 53) % 160, 10, kMenuEntry);
    }
    return 0;
}

int OsdSurface::HideMenu(std::string* error)
{
    auto guard = Lock();
    if (!Intact(error))
        return -1;
    FillRect(kMenuX, kMenuY, kMenuWidth, kMenuHeight, 0);
    return 0;
}

// Read from the file, not the mapping: this runs every few milliseconds, and a file cut short
// between a check of its size and a look at the mapping would fault the box.
int OsdSurface::TakeChange(std::vector<uint8_t>* copy, std::string* error)
{
    std::vector<uint8_t> now(header_.pixelBytes);
    const ssize_t got = pread(fd_, now.data(), now.size(), off_t(kOsdHeaderSize));
    if (got != ssize_t(now.size())) {
        *error = path_ + ": cut short";
        return -1;
    }
    if (*copy == now)
        return 0;
    copy->swap(now);
    return 1;
}

int OsdSurface::Compose(std::vector<uint8_t>* rgb, std::string* error)
{
    rgb->resize(size_t(kOsdWidth) * kOsdHeight * 3);
    auto guard = Lock();
    if (!Intact(error))
        return -1;
    uint8_t* out = rgb->data();
    for (int y = 0; y < kOsdHeight; y++) {
        const uint8_t* row = pixels_ + size_t(y) * header_.lineLength;
        for (int x = 0; x < kOsdWidth; x++, out += 3) {
            const uint8_t* entry = header_.colourMap[row[x]];
            const int seeThrough = entry[3];  // 0 opaque, 255 see-through
            uint8_t back[3];
            TestPicture(x, y, back);
            for (int c = 0; c < 3; c++)
                out[c] = uint8_t((entry[c] * (255 - seeThrough) + back[c] * seeThrough) / 255);
        }
    }
    return 0;
}

int SnapshotPng(const std::string& osdPath, std::string* png, std::string* error)
{
    OsdSurface surface;
    if (surface.Open(osdPath, error) != 0)
        return -1;
    std::vector<uint8_t> rgb;
    if (surface.Compose(&rgb, error) != 0)
        return -1;
    if (EncodeRgbPng(rgb.data(), kOsdWidth, kOsdHeight, png) != 0) {
        *error = "PNG encoding failed";
        return -1;
    }
    return 0;
}
