// Subtitle pages of the demo and of the test streams, built one way.
#include "tools/ttxgen/subtitle_page.h"

#include "tools/ttxgen/demo.h"
#include "tools/ttxgen/packets.h"

namespace ttxgen {

// Builds a subtitle page as data units ready for one PES packet. First comes a header with the
// subtitle flag, the erase flag and the national option. Each line is coded with
// EncodeNationalText and laid out by SubtitleRowBytes in rows two apart. A header for page 0xFF of
// the same magazine follows and closes the page.
std::vector<std::vector<uint8_t>> SubtitlePageUnits(int page, int national, const std::vector<std::string>& lines,
                                                    bool erase, uint8_t unitId)
{
    HeaderSpec header;
    header.page = page;
    header.erase = erase;
    header.subtitle = true;
    header.national = national;
    const int magazine = page >> 8;
    std::vector<std::vector<uint8_t>> units = {MakeDataUnit(MakeHeader(header), unitId)};
    // One line goes on row 22; otherwise rows start at 20, so three lines take rows 20, 22 and 24.
    int row = lines.size() == 1 ? 22 : 20;
    for (const std::string& line : lines) {
        const Packet packet = MakeRow(magazine, row, SubtitleRowBytes(EncodeNationalText(line, national)));
        units.push_back(MakeDataUnit(packet, unitId));
        row += 2;
    }
    HeaderSpec filler;
    filler.page = magazine << 8 | 0xFF;
    units.push_back(MakeDataUnit(MakeHeader(filler), unitId));
    return units;
}

}  // namespace ttxgen
