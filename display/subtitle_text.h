// Picking the subtitle text out of one teletext row: double height, a start-box pair, the text.
#pragma once
#include <cstdint>

const int kSubtitleTextBytes = 38;  // at most 37 characters and the terminating zero

enum SubtitleRowKind {
    kNoSubtitleRow = 0,       // blank, or no double height: not a subtitle row
    kSubtitleRow = 1,         // text holds the boxed text
    kBrokenSubtitleRow = -1,  // double height without a proper boxed text
};

// Reads one 40-character row; spacing attributes inside the box become spaces. `colours`, when
// given, gets the teletext foreground colour (0-7) each character of the text is shown in.
SubtitleRowKind ExtractSubtitleText(const uint8_t row[40], char text[kSubtitleTextBytes],
                                    uint8_t colours[kSubtitleTextBytes] = nullptr);
