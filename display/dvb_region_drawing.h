// DVB subtitle regions on the OSD: their colours as entries of the colour map enigma has
// loaded, and their pixels scaled from the stream's display to the screen.
#pragma once
#include <cstdint>

#include "display/screen_area.h"
#include "dvbsub/dvbsub.h"
#include "platform/fbdev.h"

class FrameBuffer;

// An entry that leaves its pixel as it is.
const int16_t kLeavePixel = -1;

// Where a region's colours go: the nearest opaque entry of `map`, or without a map (null)
// lightColour for light colours and darkColour for dark ones.
struct DvbColourTarget {
    const ColourMapEntry* map;
    int lightColour;
    int darkColour;
};

// The entry each colour the region's pixels use is drawn in; colours more transparent than
// opaque, and colours no pixel uses, leave their pixels alone.
void MatchRegionColours(const DvbSubShownRegion& region, const DvbColourTarget& target, int16_t entries[256]);
// The region's area on a 720 x 576 screen, scaled from a display of that size (64-bit
// arithmetic: positions and sizes come from the stream).
ScreenArea RegionOnScreen(const DvbSubShownRegion& region, int displayWidth, int displayHeight);
// Draws the region where RegionOnScreen puts it, each screen pixel taking the region pixel
// under its centre; clipped to the screen.
void DrawDvbRegion(FrameBuffer* display, const DvbSubShownRegion& region, const int16_t entries[256],
                   const ScreenArea& area);
