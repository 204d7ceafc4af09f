// Enhancement and link packets of a page (X/26, X/27, X/28) and of a magazine (X/29/0),
// EN 300 706 9.4-9.5, 12.3. Each takes the bit-reversed 42-byte packet.
#pragma once
#include <cstdint>

#include "teletext/page_store.h"

// Results: 1 when the selected-page step follows, 0 when the slot is skipped.
int HandlePacket26(const uint8_t* packet, int magazine);
int HandlePacket27(const uint8_t* packet, int magazine);
int HandlePacket28(const uint8_t* packet, int magazine);
// What a page format packet lost to bit errors.
enum { kPageFormatWhole = 0, kPageFormatLost = 1, kColourMapCut = 2 };
// Page format and colour map of X/28/0 format 1 or X/29/0 into *slot (created if null).
// kPageFormatLost when its first two triplets are unreadable (nothing decoded); kColourMapCut
// when the colour map stops at an unreadable triplet, with *stop and *pending telling where.
int DecodePageFormat(const uint8_t* packet, EnhancementData** slot, int* stop, int* pending);
// Tells the damage DecodePageFormat reported, as a bit error of its kind.
void LogPageFormatDamage(int damage, int stop, int pending);
