// The page's frame (EN 300 743 7.2.1-7.2.2): display definition, page composition and the
// end of a display set.
#include "dvbsub/segments.h"

#include <cstring>

#include "platform/log.h"

// Empties every region and CLUT slot so the new epoch starts from nothing, and marks the page
// acquired so that later compositions are used; assigning a fresh vector releases each region's
// pixel storage rather than only emptying it.
void DvbSubStartEpoch(DvbSubDecoder* decoder)
{
    for (DvbSubRegion& region : decoder->regions) {
        region.id = -1;
        region.pixels = std::vector<uint8_t>();
    }
    for (DvbSubClut& clut : decoder->cluts)
        clut.id = -1;
    decoder->acquired = true;
}

// 7.2.1: version and window flag, width - 1, height - 1, then the window's edges.
DvbSubSegmentUse DvbSubDisplayDefinition(DvbSubDecoder* decoder, const uint8_t* body, size_t length)
{
    // The window flag is bit 3 of the first byte; only when it is set are the window's eight bytes
    // required, so a body of 5 to 12 bytes is accepted without a window.
    const bool window = length >= 1 && (body[0] & 0x08);
    if (length < 5 || (window && length < 13)) {
        if (DvbSubFirstDamage(decoder, kDamageDisplay))
            LogPrintf("TezoApp: DVB subtitle display definition too short (%u bytes), skipped\n", unsigned(length));
        return DvbSubSegmentUse::kSkipped;
    }
    // Sizes are sent minus one: 719 and 575 give the 720 x 576 frame.
    decoder->displayWidth = (body[1] << 8 | body[2]) + 1;
    decoder->displayHeight = (body[3] << 8 | body[4]) + 1;
    // Only the window's left and top edges (bytes 5-6 and 9-10) are kept, as the offset added to
    // every placed region.
    decoder->windowX = window ? body[5] << 8 | body[6] : 0;
    decoder->windowY = window ? body[9] << 8 | body[10] : 0;
    return DvbSubSegmentUse::kApplied;
}

// 7.2.2: time-out, version and state, then 6 bytes per region: id, reserved, x, y.
DvbSubSegmentUse DvbSubPageComposition(DvbSubDecoder* decoder, const uint8_t* body, size_t length)
{
    // Two fixed bytes, then 6 per region: 14 bytes place two regions, while 13 is rejected.
    if (length < 2 || (length - 2) % 6 != 0) {
        if (DvbSubFirstDamage(decoder, kDamagePage))
            LogPrintf("TezoApp: DVB subtitle page composition of %u bytes, skipped\n", unsigned(length));
        return DvbSubSegmentUse::kSkipped;
    }
    // An acquisition point sends the whole page, so the page is rebuilt from it as at a mode
    // change (ffmpeg's decoder does the same): nothing a lost display set left behind outlives it.
    const int state = body[1] >> 2 & 3;
    if (state == kDvbSubModeChange || state == kDvbSubAcquisitionPoint)
        DvbSubStartEpoch(decoder);
    // A normal-case page before any mode change or acquisition point is not used, because the
    // regions and CLUTs it refers to are unknown.
    if (!decoder->acquired)
        return DvbSubSegmentUse::kAwaitingPageStart;
    decoder->timeOut = body[0];
    decoder->pageVersion = body[1] >> 4;
    // Each composition replaces all placements; one that places none ends as a set with no region,
    // which clears the page.
    decoder->placeCount = 0;
    for (size_t at = 2; at + 6 <= length; at += 6) {
        if (decoder->placeCount == kDvbSubMaxRegions) {
            if (DvbSubFirstDamage(decoder, kDamagePage))
                LogPrintf("TezoApp: DVB subtitle page places more than %d regions, rest ignored\n", kDvbSubMaxRegions);
            break;
        }
        DvbSubPagePlace& place = decoder->places[decoder->placeCount++];
        place.regionId = body[at];
        place.x = body[at + 2] << 8 | body[at + 3];
        place.y = body[at + 4] << 8 | body[at + 5];
    }
    // The display set itself is built only when DvbSubEndDisplaySet runs.
    decoder->pending = true;
    return DvbSubSegmentUse::kApplied;
}

namespace {

// Copies the region's pixels and takes its CLUT at the region's depth, using the default CLUT when
// that id is not defined.
void ShowRegion(const DvbSubDecoder* decoder, const DvbSubPagePlace& place, const DvbSubRegion& region,
                DvbSubShownRegion* shown)
{
    shown->x = decoder->windowX + place.x;
    shown->y = decoder->windowY + place.y;
    shown->width = region.width;
    shown->height = region.height;
    shown->depth = region.depth;
    shown->pixels = region.pixels;
    DvbSubClut defaults;
    const DvbSubClut* clut = DvbSubFindClut(decoder, region.clutId);
    if (!clut) {
        DvbSubDefaultClut(&defaults);
        clut = &defaults;
    }
    const DvbSubColour* entries = region.depth == 2   ? clut->entries2
                                  : region.depth == 4 ? clut->entries4
                                                      : clut->entries8;
    // Entries past 1 << depth stay zero (transparent); the copy is 4 << depth bytes, so 16 at
    // depth 2 and 1024 at depth 8.
    memset(shown->palette, 0, sizeof shown->palette);
    memcpy(shown->palette, entries, sizeof(DvbSubColour) << region.depth);
}

}  // namespace

void DvbSubEndDisplaySet(DvbSubDecoder* decoder)
{
    // Without a pending composition an end does nothing, so a repeated end hands out no second
    // set.
    if (!decoder->pending)
        return;
    DvbSubDisplaySet& set = decoder->done;
    set.pts = decoder->pts;
    set.timeOut = decoder->timeOut;
    set.displayWidth = decoder->displayWidth;
    set.displayHeight = decoder->displayHeight;
    set.regionCount = 0;
    for (int p = 0; p < decoder->placeCount; p++) {
        const DvbSubPagePlace& place = decoder->places[p];
        // Skipped placements leave no gap: regionCount counts only shown regions.
        const DvbSubRegion* region = DvbSubFindRegion(decoder, place.regionId);
        if (!region) {
            if (DvbSubFirstDamage(decoder, kDamageMissingRegion))
                LogPrintf("TezoApp: DVB subtitle page places region %d that is not defined, skipped\n", place.regionId);
            continue;
        }
        ShowRegion(decoder, place, *region, &set.regions[set.regionCount++]);
    }
    // Emptying the unused regions keeps the rule DvbSubSwapSets relies on.
    for (int r = set.regionCount; r < kDvbSubMaxRegions; r++)
        set.regions[r].pixels = std::vector<uint8_t>();
    // A set not taken yet is overwritten here, so only the newest is kept.
    decoder->pending = false;
    decoder->completed = true;
    // A display set without a display definition is shown in standard definition.
    decoder->displayWidth = kDvbSubSdWidth;
    decoder->displayHeight = kDvbSubSdHeight;
    decoder->windowX = decoder->windowY = 0;
}
