// What the end-to-end tests check on a drawn subtitle: where its lowest line sits and that it
// is centred on its background box; and the broadcast sample's reference text.
#pragma once
#include <string>
#include <vector>

#include "tests/e2e/osd_picture.h"

// With the default settings the lowest line's box reaches from H rows above the baseline to
// D rows below it, and the line is centred. Returns an empty string, or what is wrong.
std::string CheckLowestLine(const OsdPicture& picture, int baseline, int textColour, int boxColour);

// The lines of an .srt file, subtitle after subtitle, without numbers and times.
std::vector<std::string> SrtLines(const std::string& srtText);
// True when `drawn` holds all of `expected` one after the other, starting anywhere in it:
// a stream that loops may be joined at any subtitle.
bool HoldsLoopInOrder(const std::vector<std::string>& drawn, const std::vector<std::string>& expected);

// Rows of the lowest background box: from its last row up to the first row without the colour.
int LowestBoxHeight(const OsdPicture& picture, int boxColour);
