// The on-screen display device: fbdev ioctls on the receiver, the OSD file on the virtual one.
#include "platform/fbdev.h"

#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/osd_file.h"
#include "platform/paths.h"

namespace {

// A regular file is taken as the OSD file; anything else, such as a character device, takes the
// ioctl path.
bool IsOsdFile(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

int FbOpen()
{
    // On failure open returns -1 and its errno reaches the caller unchanged.
    return open(RootedPath(TEZO_FB_PATH).c_str(), O_RDWR);
}

int FbGetVarInfo(int fd, fb_var_screeninfo* info)
{
    if (!IsOsdFile(fd))
        return ioctl(fd, FBIOGET_VSCREENINFO, info) < 0 ? -1 : 0;
    OsdHeader header;
    if (ReadOsdHeader(fd, &header) != 0)
        return -1;
    memset(info, 0, sizeof *info);
    // The virtual resolution equals the visible one, and the panning offsets stay 0 from the
    // memset.
    info->xres = info->xres_virtual = uint32_t(header.width);
    info->yres = info->yres_virtual = uint32_t(header.height);
    info->bits_per_pixel = uint32_t(header.bitsPerPixel);
    return 0;
}

int FbGetFixInfo(int fd, fb_fix_screeninfo* info)
{
    if (!IsOsdFile(fd))
        return ioctl(fd, FBIOGET_FSCREENINFO, info) < 0 ? -1 : 0;
    OsdHeader header;
    if (ReadOsdHeader(fd, &header) != 0)
        return -1;
    memset(info, 0, sizeof *info);
    // After the memset, copying at most size - 1 bytes always leaves a terminating zero.
    strncpy(info->id, "tezo-box OSD", sizeof info->id - 1);
    // smem_len counts only the pixel bytes, without the header, matching what FbMap maps after the
    // header.
    info->smem_len = header.pixelBytes;
    info->line_length = uint32_t(header.lineLength);
    info->type = FB_TYPE_PACKED_PIXELS;
    info->visual = FB_VISUAL_PSEUDOCOLOR;
    return 0;
}

int FbGetColourMap(int fd, ColourMapEntry map[256])
{
    if (!IsOsdFile(fd)) {
        uint16_t red[256], green[256], blue[256], transp[256];
        fb_cmap cmap = {0, 256, red, green, blue, transp};
        if (ioctl(fd, FBIOGETCMAP, &cmap) < 0)
            return -1;
        for (int i = 0; i < 256; i++)
            map[i] = {uint8_t(red[i] >> 8), uint8_t(green[i] >> 8), uint8_t(blue[i] >> 8), transp[i] >= 0x8000};
        return 0;
    }
    OsdHeader header;
    if (ReadOsdHeader(fd, &header) != 0)
        return -1;
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = header.colourMap[i];
        // OSD file entries hold 8-bit red, green, blue and transparency, with the same halfway
        // threshold at 0x80.
        map[i] = {entry[0], entry[1], entry[2], entry[3] >= 0x80};
    }
    return 0;
}

void* FbMap(int fd, size_t length)
{
    // The OSD file's pixels start one page in, after the header.
    const off_t offset = IsOsdFile(fd) ? off_t(kOsdHeaderSize) : 0;
    return mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
}

void FbUnmap(void* screen, size_t length)
{
    munmap(screen, length);
}

bool FbMappingIntact(int fd, size_t length)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    // A device is always intact. A file must hold the header plus length bytes: for 720 x 576
    // pixels, length is 414720, so the file needs kOsdHeaderSize + 414720 bytes.
    return !S_ISREG(status.st_mode) || uint64_t(status.st_size) >= uint64_t(kOsdHeaderSize) + length;
}
