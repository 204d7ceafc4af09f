// A small script language for teletext streams, one command per line:
//   service <number> <pmt-pid> <teletext-pid>   a service (numbers decimal or 0x hex)
//   teletext <lang> <type> <page>              a descriptor entry of the last service
//   tables                                     PAT and PMTs now
//   pid <teletext-pid>                         where the following packets go
//   time <seconds>                             PTS of the following PES packets
//   unit <2|3>                                 data_unit_id of the following packets
//   header <page> [sub <hex>] [erase] [subtitle] [newsflash] [national <n>] ["text"]
//   row <magazine> <row> [dh] [box] "text"     box adds double height and start/end boxes
//   coded <magazine> <packet> <40 hex bytes>   bytes sent as given
//   triplets <magazine> <packet> <designation> <hex value>...  X/26, X/28, X/29
//   links <magazine> <page>...                 X/27/0
//   flip <bit>...                              bit errors in the next packet
//   pes                                        closes the PES packet being filled
// Pages are hexadecimal (889 = magazine 8, page 89). '#' starts a comment. Text in quotes
// may hold \xNN escapes for control codes.
#pragma once
#include <cstdio>
#include <string>

namespace ttxgen {

// Writes the TS for the script; false with a message in *error on a bad line.
bool RunScript(const std::string& script, FILE* out, std::string* error);

}  // namespace ttxgen
