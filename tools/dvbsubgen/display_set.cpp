// Display sets of rendered text for the DVB subtitle generator.
#include "tools/dvbsubgen/display_set.h"

#include <algorithm>
#include <utility>

namespace dvbsubgen {
namespace {

const int kClutId = 1;
const int kFirstObject = 0x100;
// The region's border around its object: lines of an object then never fill a region to its
// edge, where ffmpeg's decoder misreads the end of an 8-bit string.
const int kBorderX = 4;
const int kBorderY = 2;

int CodeBits(const DisplaySetSpec& spec)
{
    return spec.stringBits > 0 && spec.stringBits < spec.depth ? spec.stringBits : spec.depth;
}

int Levels(const DisplaySetSpec& spec)
{
    return std::min((1 << CodeBits(spec)) - 1, 15);
}

// The CLUT entry of a code: as coded, or the top entries of the region's depth when the
// strings go through a map table.
int EntryOf(const DisplaySetSpec& spec, int code)
{
    if (code == 0 || CodeBits(spec) == spec.depth)
        return code;
    return (1 << spec.depth) - 1 - Levels(spec) + code;
}

Bytes MapTable(const DisplaySetSpec& spec)
{
    const int bits = CodeBits(spec);
    if (bits == spec.depth)
        return {};
    Bytes table;
    for (int code = 0; code < (1 << bits); code++) {
        const uint8_t entry = uint8_t(EntryOf(spec, code));
        if (spec.depth == 8)
            table.push_back(entry);
        else if (code % 2 == 0)
            table.push_back(uint8_t(entry << 4));
        else
            table.back() = uint8_t(table.back() | entry);
    }
    return table;
}

// White at opacities rising with the glyph coverage.
Bytes Clut(const DisplaySetSpec& spec)
{
    const uint8_t table = spec.depth == 2 ? 0x80 : spec.depth == 4 ? 0x40 : 0x20;
    std::vector<ClutEntry> entries;
    for (int code = 1; code <= Levels(spec); code++) {
        ClutEntry entry = ColourEntry(EntryOf(spec, code), table, 255, 255, 255, CodeOpacity(spec, code));
        entry.full = spec.fullRange;
        entries.push_back(entry);
    }
    // A full-range entry last, transparent entry 0 again: ffmpeg's decoder drops a last entry
    // of the reduced range.
    if (!spec.fullRange)
        entries.push_back(ColourEntry(0, table, 0, 0, 0, 0));
    return ClutDefinitionSegment(spec.page, kClutId, spec.version, entries);
}

}  // namespace

std::vector<TextRegion> BottomLines(const std::string& text, const DisplaySetSpec& spec)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        lines.push_back(text.substr(start, bar - start));
    lines.push_back(text.substr(start));
    const int lineHeight = spec.fontSize * 3 / 2;
    const int bottom = (spec.hd ? 1080 : 576) - 40;
    std::vector<TextRegion> regions;
    for (size_t i = 0; i < lines.size(); i++)
        regions.push_back({lines[i], -1, bottom - int(lines.size() - i) * lineHeight});
    return regions;
}

std::vector<PlacedLine> PlaceLines(Font* font, const DisplaySetSpec& spec)
{
    std::vector<PlacedLine> lines;
    for (const TextRegion& text : spec.regions) {
        Bitmap codes = RenderText(font, text.text, spec.fontSize, Levels(spec));
        const int x = text.x >= 0 ? text.x : std::max(0, ((spec.hd ? 1920 : 720) - codes.width) / 2);
        lines.push_back({std::move(codes), x + kBorderX, text.y + kBorderY});
    }
    return lines;
}

int CodeOpacity(const DisplaySetSpec& spec, int code)
{
    return 255 * code / Levels(spec);
}

std::vector<Bytes> MakeDisplaySet(Font* font, const DisplaySetSpec& spec)
{
    std::vector<Bytes> segments;
    if (spec.hd) {
        DisplaySpec display;
        display.width = 1920;
        display.height = 1080;
        display.version = spec.version;
        segments.push_back(DisplayDefinitionSegment(spec.page, display));
    }
    const std::vector<PlacedLine> lines = PlaceLines(font, spec);
    std::vector<PagePlace> places;
    for (size_t r = 0; r < lines.size(); r++)
        places.push_back({int(r) + 1, lines[r].x - kBorderX, lines[r].y - kBorderY});
    segments.push_back(PageCompositionSegment(spec.page, spec.timeOut, spec.version, spec.state, places));
    std::vector<Bytes> objects;
    for (size_t r = 0; r < lines.size(); r++) {
        const Bitmap& bitmap = lines[r].codes;
        RegionSpec region;
        region.id = int(r) + 1;
        region.version = spec.version;
        region.fill = true;
        region.width = bitmap.width + 2 * kBorderX;
        region.height = bitmap.height + 2 * kBorderY;
        region.depth = spec.depth;
        region.clut = kClutId;
        region.objects = {{kFirstObject + int(r), kBorderX, kBorderY}};
        segments.push_back(RegionCompositionSegment(spec.page, region));
        const int bits = CodeBits(spec);
        const Bytes top = EncodeField(bitmap, 0, bits, MapTable(spec));
        const Bytes bottom = spec.bottomField ? EncodeField(bitmap, 1, bits, MapTable(spec)) : Bytes();
        objects.push_back(ObjectDataSegment(spec.page, kFirstObject + int(r), spec.version, top, bottom));
    }
    if (!spec.regions.empty())
        segments.push_back(Clut(spec));
    segments.insert(segments.end(), objects.begin(), objects.end());
    segments.push_back(EndOfDisplaySetSegment(spec.page));
    return segments;
}

void DamageObjects(std::vector<Bytes>* segments)
{
    const size_t header = 6;
    int damaged = 0;
    for (Bytes& segment : *segments) {
        if (segment[1] != 0x13)
            continue;
        uint8_t* body = segment.data() + header;
        switch (damaged++ % 3) {
        case 0:
            body[3] = 0xFF;  // top field far past the segment
            break;
        case 1:
            body[3] = 0;  // top field of 3 bytes: its first string cut short
            body[4] = 3;
            break;
        default:
            body[7] = 0x33;  // no such data type
            break;
        }
    }
}

}  // namespace dvbsubgen
