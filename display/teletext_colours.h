// The broadcast's text colours on enigma's palette: for each of the eight teletext colours
// the palette entry that comes nearest to it.
#pragma once
#include <cstdint>

#include "platform/fbdev.h"

const int kTeletextColours = 8;  // black, red, green, yellow, blue, magenta, cyan, white

// The opaque entry of the colour map nearest to a colour, 0-255 a component; -1 when every
// entry is see-through. Entry 0 erases and is never taken.
int NearestOpaqueEntry(const ColourMapEntry map[256], int red, int green, int blue);
// The nearest opaque entry of the colour map to each teletext colour (entry 0 erases and is
// never taken); black and white, the colours of plain subtitles, keep textColour.
void MatchTeletextColours(const ColourMapEntry map[256], int textColour, uint8_t palette[kTeletextColours]);
