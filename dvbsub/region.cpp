// Region composition (EN 300 743 7.2.3): a region's size, depth, CLUT, background and the
// objects placed in it. Region pixels are held within a fixed budget.
#include "dvbsub/segments.h"

#include <algorithm>

#include "platform/log.h"

// Searches the decoder's region slots in order and returns the first whose id matches; null when
// no slot holds that id.
DvbSubRegion* DvbSubFindRegion(DvbSubDecoder* decoder, int id)
{
    for (DvbSubRegion& region : decoder->regions) {
        if (region.id == id)
            return &region;
    }
    return nullptr;
}

namespace {

const size_t kFixedBytes = 10;
const int kObjectBitmap = 0;

// A region already held under this id reuses its slot, so a later composition of region 1 resizes
// or redraws the same buffer; otherwise the first free slot (negative id) is taken, and null means
// every slot is in use.
DvbSubRegion* RegionSlot(DvbSubDecoder* decoder, int id)
{
    DvbSubRegion* found = DvbSubFindRegion(decoder, id);
    if (found)
        return found;
    for (DvbSubRegion& region : decoder->regions) {
        if (region.id < 0)
            return &region;
    }
    return nullptr;
}

// Sums the buffers of every live region except `region`, so a region being resized is not charged
// for the buffer it is about to replace.
size_t PixelsHeldBesides(const DvbSubDecoder* decoder, const DvbSubRegion* region)
{
    size_t held = 0;
    for (const DvbSubRegion& other : decoder->regions) {
        if (&other != region && other.id >= 0)
            held += other.pixels.size();
    }
    return held;
}

// A new size or depth takes a new buffer; false when the page's budget would be passed.
bool SizeRegion(DvbSubDecoder* decoder, DvbSubRegion* region, int id, int width, int height, int depth)
{
    // An unchanged region keeps its buffer, pixels and version, so an object drawn in an earlier
    // set stays drawn.
    if (region->id == id && region->width == width && region->height == height && region->depth == depth)
        return true;
    const size_t bytes = size_t(width) * size_t(height);
    // Compared as a subtraction so the new size is never added to the held total. Example: two
    // 720x576 regions hold 829440 bytes, so a third one of 414720 bytes fits only if that much is
    // left of the budget.
    if (bytes > kDvbSubPixelBudget - PixelsHeldBesides(decoder, region)) {
        if (DvbSubFirstDamage(decoder, kDamageRegion))
            LogPrintf("TezoApp: DVB subtitle region %d of %dx%d refused, over the %u-byte budget\n", id, width, height,
                      unsigned(kDvbSubPixelBudget));
        return false;
    }
    // The whole new buffer is zeroed, so pixels that no fill and no object reaches read as entry
    // 0.
    region->pixels.assign(bytes, 0);
    region->id = id;
    // No 4-bit version equals -1, so the fill test below always fills a freshly sized region whose
    // fill flag is set.
    region->version = -1;
    region->width = width;
    region->height = height;
    region->depth = depth;
    return true;
}

// 6 bytes per object (8 for character objects, whose colours are not used here); false when
// the list is cut within an object.
bool ReadObjects(DvbSubDecoder* decoder, const uint8_t* list, size_t length, DvbSubRegion* region)
{
    // The placements are rebuilt from this list alone; a list cut within an object keeps only the
    // objects read before the cut.
    region->objectCount = 0;
    size_t at = 0;
    while (at + 6 <= length) {
        // Byte 2 holds the type (top 2 bits), the provider (next 2) and the top 4 bits of x; byte
        // 4 holds the top 4 bits of y. Example: bytes 2 and 3 of 0x01, 0x2C give type 0, provider
        // 0 and x 300.
        const int type = list[at + 2] >> 6;
        const int provider = list[at + 2] >> 4 & 3;
        const size_t size = type == 1 || type == 2 ? 8 : 6;
        if (at + size > length)
            break;
        // Only bitmap objects of provider 0 are placed, and placements past
        // kDvbSubMaxRegionObjects are dropped without a log, while the rest of the list is still
        // stepped through and checked.
        if (type == kObjectBitmap && provider == 0 && region->objectCount < kDvbSubMaxRegionObjects) {
            DvbSubObjectPlace& place = region->objects[region->objectCount++];
            place.objectId = list[at] << 8 | list[at + 1];
            place.x = (list[at + 2] & 0x0F) << 8 | list[at + 3];
            place.y = (list[at + 4] & 0x0F) << 8 | list[at + 5];
        }
        at += size;
    }
    // Left over when 1 to 5 bytes trail the last object or an 8-byte object is cut; for example a
    // 4-byte list never enters the loop and fails here.
    if (at != length) {
        if (DvbSubFirstDamage(decoder, kDamageRegion))
            LogPrintf("TezoApp: DVB subtitle region %d object list truncated\n", region->id);
        return false;
    }
    return true;
}

}  // namespace

// 7.2.3: id, version and fill flag, width, height, compatibility and depth, CLUT id, the
// background code of each depth, then the objects.
DvbSubSegmentUse DvbSubRegionComposition(DvbSubDecoder* decoder, const uint8_t* body, size_t length)
{
    // The ten fixed bytes, body[0] to body[9], are read below without further length checks.
    if (length < kFixedBytes) {
        if (DvbSubFirstDamage(decoder, kDamageRegion))
            LogPrintf("TezoApp: DVB subtitle region composition too short (%u bytes), skipped\n", unsigned(length));
        return DvbSubSegmentUse::kSkipped;
    }
    const int id = body[0];
    // Byte 1 holds the version in its top 4 bits and the fill flag in bit 3.
    const int version = body[1] >> 4;
    const bool fill = body[1] & 0x08;
    const int width = body[2] << 8 | body[3];
    const int height = body[4] << 8 | body[5];
    // The depth code is bits 4 to 2 of byte 6; codes 1, 2 and 3 are the only depths accepted.
    const int depthCode = body[6] >> 2 & 7;
    if (width == 0 || height == 0 || depthCode < 1 || depthCode > 3) {
        if (DvbSubFirstDamage(decoder, kDamageRegion))
            LogPrintf("TezoApp: DVB subtitle region %d of %dx%d, depth code %d, skipped\n", id, width, height,
                      depthCode);
        return DvbSubSegmentUse::kSkipped;
    }
    DvbSubRegion* region = RegionSlot(decoder, id);
    if (!region) {
        if (DvbSubFirstDamage(decoder, kDamageRegion))
            LogPrintf("TezoApp: DVB subtitle region %d refused, %d regions held already\n", id, kDvbSubMaxRegions);
        return DvbSubSegmentUse::kSkipped;
    }
    // Code 1, 2 or 3 becomes 2, 4 or 8 bits; for example 2 << (3 - 1) is 8.
    const int depth = 2 << (depthCode - 1);
    if (!SizeRegion(decoder, region, id, width, height, depth))
        return DvbSubSegmentUse::kSkipped;
    // An 8-bit region takes all of byte 8, a 4-bit one the top nibble of byte 9 and a 2-bit one
    // bits 3 to 2 of byte 9.
    const int background = depth == 8 ? body[8] : depth == 4 ? body[9] >> 4 : body[9] >> 2 & 3;
    // Filling only on a new version keeps a repeated composition from wiping objects already
    // drawn.
    if (fill && region->version != version)
        std::fill(region->pixels.begin(), region->pixels.end(), uint8_t(background));
    region->version = version;
    region->clutId = body[7];
    // Size, version and CLUT id stay applied even when the object list is cut; the segment is then
    // reported skipped.
    return ReadObjects(decoder, body + kFixedBytes, length - kFixedBytes, region) ? DvbSubSegmentUse::kApplied
                                                                                  : DvbSubSegmentUse::kSkipped;
}
