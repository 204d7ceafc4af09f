// Enhancement and link packets: X/26 kept raw, X/27 editorial and composition links,
// X/28 and X/29/0 page format and colour map (EN 300 706 9.4, 9.5, 9.6).
#include "teletext/enhancement.h"

#include <cstdlib>
#include <cstring>

#include "teletext/acquisition.h"
#include "teletext/bit_error_log.h"
#include "teletext/decode.h"

namespace {

// Entries of the X/28 and X/29 colour map, twelve bits each; DecodeColourMap fills this many
// before it reads the default colours.
const int kColourEntries = 16;

// The record of the page that the magazine's last header named. It can be null, and every caller
// checks for that.
PageRecord* CurrentRecord(int magazine)
{
    return FindPage(currentPage[magazine], currentSubPage[magazine]);
}

// Creates a zeroed enhancement block the first time a packet needs one. Callers take a null result
// as a failed allocation and skip the packet.
EnhancementData* RecordEnhancement(PageRecord* record)
{
    if (!record->enhancement)
        record->enhancement = static_cast<EnhancementData*>(calloc(1, sizeof(EnhancementData)));
    return record->enhancement;
}

// Returns the 18 data bits of the triplet that starts at the given byte, or -1. Triplets start at
// bytes 3, 6, 9 and so on.
int Hamming(const uint8_t* packet, int offset)
{
    return DecodeHamming2418(packet + offset);
}

// Magazine bits 0 stand for magazine 8, as in the packet address: 0 gives 8, and 3 gives 3.
int MagazineNumber(int magazineBits)
{
    return magazineBits ? magazineBits : 8;
}

// Replaces only the function field of the flags. The mask keeps the value to three bits, so the
// 2-5 written by composition links fit.
void SetPageFunction(PageRecord* record, uint32_t function)
{
    SetPageFlags(record, (record->flags & ~kFlagFunctionMask) | (function & 7) << kFlagFunctionShift);
}

bool IsLabelCharacter(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The links' own labels are the words of row 24, right to left: the cyan link's first,
// then the yellow one's (EN 300 706 9.5: the red and green keys take no label here).
void NameLinksFromRow24(const uint8_t* row24, const uint16_t* links)
{
    // The scan runs from the right end of row 24. Index 3 is the cyan link and index 2 the yellow
    // one, so at most two names are taken.
    int k = kRowBytes - 1;
    int link = 3;
    do {
        // A link with no page gives no name, and its place passes to the next link to the left.
        while (link > 1 && links[link] == 0)
            link--;
        // This skips to the last letter or digit of the next word. That position, k, is the word's
        // end.
        while (k > 0 && !IsLabelCharacter(row24[k]))
            k--;
        int i = k - 1;
        int start = k - 1;
        // This walks left until it meets a control byte below 0x20. start ends on the leftmost
        // non-space byte of that run.
        for (; i >= 0 && row24[i] >= 0x20; i--)
            if (row24[i] > 0x20)
                start = i;
        // A word that runs to column 0 with no control byte before it names nothing. A page number
        // at or beyond kPageNumbers is never used as an index.
        if (i >= 0 && link > 1 && links[link] < kPageNumbers) {
            uint8_t* name = pageStore.names[links[link]];
            int n = 0;
            // At most 12 bytes are copied, and the copy stops at a zero byte; the rest of the name
            // is cleared. A word of up to ten spans is also cut right after its last label
            // character.
            for (; n < 12 && start + n < kRowBytes && row24[start + n] != 0; n++)
                name[n] = row24[start + n];
            memset(name + n, 0, 12 - n);
            if (k - start <= 10)
                name[k - start + 1] = 0;
        }
        link--;
        // The next word must end left of the control byte that bounded this one.
        k = i - 1;
    } while (link > 1);
}

// EN 300 706 9.6.1: six links of six Hamming 8/4 bytes; the magazine is relative to ours.
int HandleEditorialLinks(const uint8_t* p, int magazine)
{
    const int page = currentPage[magazine];
    // Only links 0-3 are read. Links 2 and 3 are the ones NameLinksFromRow24 labels.
    for (int j = 0; j < 4; j++) {
        const uint8_t* link = p + 3 + 6 * j;
        const uint8_t units = DecodeHamming84(link[0]);
        const uint8_t tens = DecodeHamming84(link[1]);
        if (units == 0xFF || tens == 0xFF)
            continue;
        const uint8_t s2 = DecodeHamming84(link[3]);
        const uint8_t s4 = DecodeHamming84(link[5]);
        // The relative magazine is s2 bit 3 plus s4 bits 2-3. It is XORed with our magazine: in
        // magazine 1, relative 1 gives 0, which means magazine 8.
        const int relative = (s2 >> 3 & 1) | (s4 >> 2 & 1) << 1 | (s4 >> 3 & 1) << 2;
        const int linkMagazine = MagazineNumber((magazine & 7) ^ relative);
        // Hex digits A-F in units or tens leave the stored link as it was.
        if (units <= 9 && tens <= 9)
            pageStore.links[page][j] = uint16_t(linkMagazine << 8 | tens << 4 | units);
    }
    const PageRecord* record = CurrentRecord(magazine);
    // Names are taken only when the page already holds row 24, which is extraRows[0].
    if (record && record->extraRows)
        NameLinksFromRow24(record->extraRows[0], pageStore.links[page]);
    // The result is 1 even when every link was unreadable, so the selected-page step still
    // follows.
    return 1;
}

// EN 300 706 9.6.2: four links of two triplets each, to the pages that compose this one.
int HandleCompositionLinks(const uint8_t* p, int magazine)
{
    PageRecord* record = CurrentRecord(magazine);
    EnhancementData* enhancement = record ? RecordEnhancement(record) : nullptr;
    if (!enhancement)
        return 0;
    if (!enhancement->compositionLinks) {
        enhancement->compositionLinks =
            static_cast<CompositionLink*>(calloc(kCompositionLinks, sizeof(CompositionLink)));
        if (!enhancement->compositionLinks)
            return 0;
    }
    CompositionLink* entry = enhancement->compositionLinks;
    // Each link is a triplet pair at bytes 3+6j and 6+6j.
    for (int j = 0; j < 4; j++) {
        const int t1 = Hamming(p, 3 + 6 * j);
        const int t2 = Hamming(p, 6 + 6 * j);
        if (t1 < 0 || t2 < 0) {
            LogBitError("TezoApp: <Biterror in p27/4-5>\n");
            continue;
        }
        // Bits 12-13 hold the link index. Bits 14 and 15 take bits 3 and 2 of the first triplet.
        entry->flags = uint16_t((j & 1) << 12 | (j >> 1 & 1) << 13 | (t1 >> 3 & 1) << 14 | (t1 >> 2 & 1) << 15);
        // Units sit in triplet bits 6-9 and tens in bits 14-17. The relative magazine sits in bits
        // 11-13 and is XORed with ours.
        const int units = t1 >> 6 & 0xF;
        const int tens = t1 >> 14 & 0xF;
        const int linkMagazine = MagazineNumber((t1 >> 11 & 7) ^ (magazine & 7));
        entry->page = uint16_t(units | tens << 4 | linkMagazine << 8);
        entry->data = uint16_t(t2 >> 2);
        // Units and tens both 0xF mean no link, which is stored as page 0.
        if ((entry->page & 0xFF) == 0xFF) {
            entry->page = 0;
        } else if (PageRecord* linked = FindPage(entry->page, 0)) {
            // Subpage 0 of the linked page gets function 2+j: link 0 gives 2, and link 3 gives 5.
            SetPageFunction(linked, 2 + j);
        }
        entry++;
    }
    return 1;
}

// EN 300 706 9.4.2: the first triplet of X/28/0, /1, /3 and /4 carries the page function
// in bits 1-4; that of X/28/0 and /4 also the national option in bits 8-10. A function
// beyond what the flags hold, or a triplet that fails its check, leaves the flags alone.
void TakePageFlagsFromX28(const uint8_t* p, int designation, PageRecord* record)
{
    const int t1 = Hamming(p, 3);
    if (t1 < 0 || designation == 2 || designation > 4)
        return;
    // Function values 8-15 do not fit the three-bit field and are ignored.
    if ((t1 & 0xF) <= 7)
        SetPageFunction(record, uint32_t(t1 & 0xF));
    // The national option is taken only while the flags lack it. A header sets the option itself,
    // and the header's value stays.
    if ((designation == 0 || designation == 4) && !(record->flags & kFlagNationalKnown))
        SetPageFlags(record, record->flags | kFlagNationalKnown | uint32_t(t1 >> 7 & 7) << kFlagNationalShift);
}

// The colour map's 16 twelve-bit entries and the page's default colours follow the
// second triplet's bits 10-17 without regard to triplet boundaries (EN 300 706 9.4.2.2).
int DecodeColourMap(const uint8_t* p, int t2, EnhancementData* block, int* stop, int* pending)
{
    // The map starts with the eight bits left in the second triplet, and the next triplet starts
    // at byte 9. The bit count goes 8, 14, 2, 8, 14 and so on; every three entries use two
    // triplets. After 16 entries and triplets 9-39, 14 bits remain.
    int accumulator = t2 >> 10;
    int bits = 8;
    int next = 9;
    for (int entry = 0; entry < kColourEntries; entry++) {
        if (bits < 12) {
            const int triplet = Hamming(p, next);
            next += 3;
            if (triplet < 0) {
                // -1 in the accumulator makes the test after the loop fail.
                accumulator = triplet;
                break;
            }
            accumulator |= triplet << bits;
            bits += 18;
        }
        block->colourMap[entry] = uint16_t(accumulator & 0xFFF);
        accumulator >>= 12;
        bits -= 12;
    }
    // The 14 bits left are two five-bit colours, one flag and a three-bit remapping value, in that
    // order, placed into pageFormat bits 2-15.
    if (accumulator >= 0 && bits == 14) {
        block->pageFormat = (block->pageFormat & ~0xFFFCu) | uint32_t(accumulator & 0x1F) << 11 |
                            uint32_t(accumulator >> 5 & 0x1F) << 3 | uint32_t(accumulator >> 10 & 1) << 2 |
                            uint32_t(accumulator >> 11 & 7) << 8;
        return kPageFormatWhole;
    }
    // Clearing bit 0 marks the page format invalid, so its designation is no longer reported.
    block->pageFormat &= ~1u;
    *stop = accumulator;
    *pending = bits;
    return kColourMapCut;
}

}  // namespace

void LogPageFormatDamage(int damage, int stop, int pending)
{
    // kPageFormatWhole logs nothing. Each message format is logged once per reception.
    if (damage == kPageFormatLost)
        LogBitError("TezoApp <Biterror in p28>\n");
    else if (damage == kColourMapCut)
        LogBitError("TezoApp: <Biterror in p28/29 t2=%d b=%d>\n", stop, pending);
}

int HandlePacket26(const uint8_t* p, int magazine)
{
    const uint8_t designation = DecodeHamming84(p[2]);
    if (designation == 0xFF) {
        LogBitError("TezoApp: <Biterror in p26>\n");
        return 0;
    }
    PageRecord* record = CurrentRecord(magazine);
    EnhancementData* enhancement = record ? RecordEnhancement(record) : nullptr;
    // A packet with no page record still counts as handled.
    if (!enhancement)
        return 1;
    // The slot is taken by reference, so a new buffer stays in the block. Designation 0-15 picks
    // the slot.
    uint8_t*& copy = enhancement->x26Packets[designation];
    if (!copy)
        copy = static_cast<uint8_t*>(malloc(kX26PacketBytes));
    if (copy)
        memcpy(copy, p + 3, kX26PacketBytes);
    return 1;
}

int HandlePacket27(const uint8_t* p, int magazine)
{
    const uint8_t designation = DecodeHamming84(p[2]);
    if (designation == 0xFF) {
        LogBitError("TezoApp: <Biterror in p27>\n");
        return 0;
    }
    if (designation == 0)
        return HandleEditorialLinks(p, magazine);
    if (designation == 4)
        return HandleCompositionLinks(p, magazine);
    return 1;
}

int HandlePacket28(const uint8_t* p, int magazine)
{
    const uint8_t designation = DecodeHamming84(p[2]);
    if (designation == 0xFF) {
        LogBitError("TezoApp: <Biterror in p28>\n");
        return 0;
    }
    PageRecord* record = CurrentRecord(magazine);
    if (!record)
        return 1;
    TakePageFlagsFromX28(p, designation, record);
    // Only X/28/0 carries the page format.
    if (designation == 0) {
        int stop = 0, pending = 0;
        const int damage = DecodePageFormat(p, &record->enhancement, &stop, &pending);
        LogPageFormatDamage(damage, stop, pending);
    }
    return 1;
}

int DecodePageFormat(const uint8_t* p, EnhancementData** slot, int* stop, int* pending)
{
    const int t1 = Hamming(p, 3);
    const int t2 = Hamming(p, 6);
    // Nothing is created or changed when either leading triplet is unreadable.
    if (t1 < 0 || t2 < 0)
        return kPageFormatLost;
    if (!*slot)
        *slot = static_cast<EnhancementData*>(calloc(1, sizeof(EnhancementData)));
    EnhancementData* block = *slot;
    // A failed allocation reports no damage, so nothing is logged.
    if (!block)
        return kPageFormatWhole;
    // Bits 25-31 default G0/G2 set, 17-23 second G0 set, 24 left and 16 right side panel,
    // 1 side-panel status, 0 valid.
    const uint32_t keep = 0x0000FFFCu;
    // Bits 2-15 keep the colour-map values. The second G0 set takes bits 17-20 from the first
    // triplet and bits 21-23 from the second.
    block->pageFormat = (block->pageFormat & keep) | 1u | uint32_t(t1 >> 7 & 0x7F) << 25 |
                        uint32_t(t1 >> 14 & 0xF) << 17 | uint32_t(t2 & 7) << 21 | uint32_t(t2 >> 3 & 1) << 24 |
                        uint32_t(t2 >> 4 & 1) << 16 | uint32_t(t2 >> 5 & 1) << 1;
    // The side panel's column count, bits 6-9 of the second triplet, goes into bits 28-31. The
    // rest of the field is cleared.
    block->sidePanelColumns = uint32_t(t2 >> 6 & 0xF) << 28;
    return DecodeColourMap(p, t2, block, stop, pending);
}
