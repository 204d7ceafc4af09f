// Nearest palette entries by the squared distance of red, green and blue; the lowest index
// wins a tie, so the choice is the same on every start.
#include "display/teletext_colours.h"

namespace {

int Distance(const ColourMapEntry& entry, int red, int green, int blue)
{
    const int r = entry.red - red, g = entry.green - green, b = entry.blue - blue;
    return r * r + g * g + b * b;
}

}  // namespace

int NearestOpaqueEntry(const ColourMapEntry map[256], int red, int green, int blue)
{
    int best = -1, bestDistance = 0;
    for (int i = 1; i < 256; i++) {
        if (map[i].seeThrough)
            continue;
        const int d = Distance(map[i], red, green, blue);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void MatchTeletextColours(const ColourMapEntry map[256], int textColour, uint8_t palette[kTeletextColours])
{
    for (int colour = 0; colour < kTeletextColours; colour++) {
        // EN 300 706 12.2: bit 0 red, bit 1 green, bit 2 blue, each full or off.
        const int nearest = colour == 0 || colour == 7 ? -1
                                                       : NearestOpaqueEntry(map, colour & 1 ? 255 : 0,
                                                                            colour & 2 ? 255 : 0, colour & 4 ? 255 : 0);
        palette[colour] = uint8_t(nearest < 0 ? textColour : nearest);
    }
}
