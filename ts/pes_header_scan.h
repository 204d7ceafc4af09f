// PES headers in a tapped elementary stream, however its reads cut it: each packet's header is
// looked at and its payload passed over by the packet's length, so a reader of an audio stream
// spends no work on the bytes between headers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ts/pes_header.h"

struct PesHeaderScan {
    size_t skip = 0;                        // payload bytes of the current packet still to pass over
    size_t have = 0;                        // header bytes gathered in `header`
    uint8_t header[kPesHeaderWithPtsSize];  // start code .. the PTS
};

void ResetPesHeaderScan(PesHeaderScan* scan);
// Scans the next bytes; the PTS of the first header completed in them (the one that came
// first of what a read brought), or -1 for none.
int64_t ScanPesHeaders(PesHeaderScan* scan, const uint8_t* data, size_t length);
