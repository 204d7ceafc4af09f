// The on-screen display device as the worker uses it. The backend follows the device path:
// a regular file is the virtual receiver's OSD file, a character device is Linux fbdev.
#pragma once
#include <cstddef>
#include <cstdint>
#include <linux/fb.h>

#define TEZO_FB_PATH "/dev/fb/0"
#define TEZO_VC_PATH "/dev/vc/0"

// Opens the rooted device read-write: a descriptor, or -1 with errno set.
int FbOpen();
// The two screen-information reads: 0, or -1 with errno set.
int FbGetVarInfo(int fd, fb_var_screeninfo* info);
int FbGetFixInfo(int fd, fb_fix_screeninfo* info);
// One entry of the colour map enigma has loaded, 8 bits a component.
struct ColourMapEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    bool seeThrough;  // more transparent than opaque
};
// The 256 entries of the colour map: 0, or -1 with errno set.
int FbGetColourMap(int fd, ColourMapEntry map[256]);
// Maps length bytes of pixels, readable and writable, shared: the address or MAP_FAILED.
void* FbMap(int fd, size_t length);
void FbUnmap(void* screen, size_t length);
// Whether all length mapped bytes are still backed: an OSD file cut short while mapped would
// fault on the first touch past its end; a device always is.
bool FbMappingIntact(int fd, size_t length);
