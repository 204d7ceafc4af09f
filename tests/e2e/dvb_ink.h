// What a DVB subtitle set must look like on the 720 x 576 OSD, told from the ink the generator
// put into it, and the comparison of a screen with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/osd_picture.h"
#include "tools/dvbsubgen/display_set.h"

// Whatever the display size and however the colours are matched, a screen pixel is lit where
// every display pixel under it has strong ink, blank where none has any ink, and may be either
// where the ink is faint or the scaling meets the edge of a stroke.
struct InkExpectation {
    std::vector<uint8_t> rule;  // per screen pixel, row by row
    long litPixels = 0;
};

InkExpectation ExpectInk(const dvbsubgen::DisplaySetSpec& spec);
// Empty when the picture shows the ink in litColour and nothing else; else what differs.
std::string CheckInk(const OsdPicture& picture, const InkExpectation& ink, int litColour);
