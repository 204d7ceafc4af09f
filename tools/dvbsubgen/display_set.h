// Display sets of text: each line of a subtitle rendered with FreeType into a region of its
// own, coloured through a CLUT of white at rising opacities, in segments ready for a PES.
#pragma once
#include <string>
#include <vector>

#include "tools/dvbsubgen/segments.h"

namespace dvbsubgen {

struct TextRegion {
    std::string text;  // ASCII/Latin-1
    int x, y;          // on the display; x -1 centres the line
};

struct DisplaySetSpec {
    int page = 1;
    int version = 0;  // of the page, its regions and CLUT (0-15)
    int state = 2;    // page state: 0 normal case, 1 acquisition point, 2 mode change
    int timeOut = 10;
    int depth = 4;            // of every region: 2, 4 or 8
    int stringBits = 0;       // pixel strings shallower than the depth go through sent map tables
    bool fullRange = true;    // CLUT entries of 8 bits, else the reduced 6/4/4/2
    bool hd = false;          // a 1920 x 1080 display definition
    bool bottomField = true;  // false: the top field only, to be repeated
    int fontSize = 30;
    std::vector<TextRegion> regions;
};

// A subtitle's lines, split at '|', centred from the bottom of the display up.
std::vector<TextRegion> BottomLines(const std::string& text, const DisplaySetSpec& spec);

struct Font;
// Null when the file is no font.
Font* OpenFont(const char* path);
void CloseFont(Font* font);
// Coverage of the text quantised to codes 0 (none) to `levels`.
Bitmap RenderText(Font* font, const std::string& text, int pixelSize, int levels);

// A line of a set as MakeDisplaySet sends it: its codes and the display position of their top
// left; and a code's opacity (0 transparent to 255 opaque) in the set's CLUT of white.
struct PlacedLine {
    Bitmap codes;
    int x, y;
};
std::vector<PlacedLine> PlaceLines(Font* font, const DisplaySetSpec& spec);
int CodeOpacity(const DisplaySetSpec& spec, int code);

// Display definition (HD), page composition, region compositions, the CLUT, objects and the
// end of the set. An empty `regions` makes the set that clears the page.
std::vector<Bytes> MakeDisplaySet(Font* font, const DisplaySetSpec& spec);

// The object segments of a set broken as a damaged transmission would: a field length past
// the segment, a pixel string cut short and an unknown data type, in turn by object.
void DamageObjects(std::vector<Bytes>* segments);

}  // namespace dvbsubgen
