// A teletext subtitle page as broadcasters send it, in data units ready for a PES packet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/ttxgen/transport.h"

namespace ttxgen {

// The header (C4 erase when the text changed, C6 subtitle, the national option), each UTF-8
// line in a boxed double-height row from row 22 up (one line on 22, two on 20 and 22), and a
// time-filling header of the magazine that ends the page at once. No lines: an empty page.
std::vector<std::vector<uint8_t>> SubtitlePageUnits(int page, int national, const std::vector<std::string>& lines,
                                                    bool erase, uint8_t unitId = kUnitTeletext);

}  // namespace ttxgen
