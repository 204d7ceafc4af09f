// PES packet headers (ISO/IEC 13818-1 2.4.3.6): the start code, stream id and length, then,
// for most streams, the flags and the header data with the PTS and DTS.
#pragma once
#include <cstddef>
#include <cstdint>

const size_t kPesStartSize = 6;           // start code, stream id, PES_packet_length
const size_t kPesFixedHeaderSize = 9;     // and the two flag bytes, PES_header_data_length
const size_t kPesHeaderWithPtsSize = 14;  // and a PTS
const uint8_t kPrivateStream1 = 0xBD;     // teletext, DVB subtitles, AC-3 in DVB

// 00 00 01 at `pes` (three bytes read).
bool HasPesStartCode(const uint8_t* pes);
// The packet's size by its PES_packet_length (six bytes read): kPesStartSize when the field is
// 0, a packet without a bound that ends where the next one starts.
size_t PesDeclaredSize(const uint8_t* pes);
// The flags announce a PTS and the header data has room for it (nine bytes read).
bool PesAnnouncesPts(const uint8_t* pes);
// And its marker bits are set: a PTS to believe (kPesHeaderWithPtsSize bytes read when announced).
bool PesHasMarkedPts(const uint8_t* pes);

struct PesHeader {
    int streamId;
    size_t declaredSize;  // PesDeclaredSize
    size_t dataOffset;    // where the packet's data starts, after the header
    int64_t pts;          // 90 kHz; -1 when none, or its marker bits are wrong
    int64_t dts;          // 90 kHz; -1 when none, or its marker bits are wrong
};

// The header of a PES packet starting at `pes`: false (and header untouched) without a start
// code, when the header does not fit in `length` or in the packet's declared size, or when its
// flags are no MPEG-2 header's ('10' ahead of them, no DTS without a PTS, header data long
// enough for the stamps).
bool ParsePesHeader(const uint8_t* pes, size_t length, PesHeader* header);
// The PTS of a PES packet starting at `pes`, through ParsePesHeader.
bool ReadPesPts(const uint8_t* pes, size_t length, uint64_t* pts);
