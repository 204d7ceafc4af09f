// The reference model's packet steps (see reference_model.h): the first implementation's
// source, unchanged but for the namespace and the bit errors told once per reception.
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "teletext/decode.h"
#include "teletext/enhancement.h"
#include "teletext/packet_steps.h"
#include "teletext/tests/reference/reference_model.h"

namespace reference_model {
namespace {

const int kPacketBytes = 42;
const uint8_t kDataUnitTeletext = 0x02;
const uint8_t kDataUnitSubtitle = 0x03;
const uint8_t kDataUnitLength = 0x2C;

uint8_t* MagazineRow(MagazineBuffers* buffers, int magazine, int row)
{
    return buffers->rows[magazine] + (row - 1) * kRowBytes;
}

void StoreSelectedPage(int magazine, MagazineBuffers* buffers)
{
    if (currentPage[magazine] != selectedPage.load(std::memory_order_relaxed) || currentSubPage[magazine] == -1)
        return;
    StorePage(currentPage[magazine], currentSubPage[magazine], buffers->rows[magazine]);
    displayedSubPage.store(currentSubPage[magazine], std::memory_order_relaxed);
}

void CopyStripped(uint8_t* to, const uint8_t* from, int count)
{
    for (int i = 0; i < count; i++)
        to[i] = StripOddParity(from[i]);
}

// EN 300 706 9.3.1: the header's subcode S1-S4 and control bits C4-C14 are Hamming 8/4
// coded; a header decoded into a valid page address starts (or resumes) that page.
// Returns true when the selected-page step follows.
bool HandleHeader(const uint8_t* p, int magazine, MagazineBuffers* buffers)
{
    // A page whose rows did not change since it was loaded is in the store as it stands.
    if (currentPage[magazine] != -1 && currentSubPage[magazine] != -1 && buffers->changed[magazine])
        StorePage(currentPage[magazine], currentSubPage[magazine], buffers->rows[magazine]);

    const uint8_t units = DecodeHamming84(p[2]);
    const uint8_t tens = DecodeHamming84(p[3]);
    if (units == 0xFF || tens == 0xFF) {
        currentPage[magazine] = -1;
        lastHeaderPage = -1;
        LogBitError("TezoApp: <Biterror in Page>\n");
        return false;
    }
    const int page = magazine << 8 | tens << 4 | units;
    lastHeaderPage = page;
    currentPage[magazine] = page;
    if (tens == 0xF && units == 0xF) {  // time filling: rows until the next header are not ours
        currentSubPage[magazine] = -1;
        return false;
    }

    const uint8_t s4 = DecodeHamming84(p[7]);
    const uint8_t s3 = DecodeHamming84(p[6]);
    const uint8_t s2 = DecodeHamming84(p[5]);
    const uint8_t s1 = DecodeHamming84(p[4]);
    if (s4 == 0xFF || s3 == 0xFF || s2 == 0xFF || s1 == 0xFF) {
        LogBitError("TezoApp: <Biterror in SubPage>\n");
        currentSubPage[magazine] = -1;
        return false;
    }
    const int subPage = IsDecimalPage(page) ? ((s2 & 7) << 4 | s1) : s1;
    currentSubPage[magazine] = subPage;
    pageStore.latestSubPage[page] = uint8_t(subPage);

    AllocPage(magazine);
    PageRecord* record = FindPage(page, subPage);
    if (!record)
        return false;
    LoadPage(page, subPage, buffers->rows[magazine]);
    buffers->changed[magazine] = false;
    if ((page & 0xFF) == 0xFE)
        record->flags = (record->flags & ~kFlagFunctionMask) | uint32_t(kFunctionMagazineOrganisation)
                                                                   << kFlagFunctionShift;
    if (s2 & 8) {  // C4, erase page
        ErasePage(page, subPage);
        memset(buffers->rows[magazine], ' ', kPageRowsBytes);
    }
    if (s4 & 0x0C)  // C5 newsflash, C6 subtitle
        record->flags |= kFlagBoxed;
    else
        record->flags &= ~kFlagBoxed;
    if (s4 & 0x08)  // C6 alone
        record->flags |= kFlagSubtitle;
    else
        record->flags &= ~kFlagSubtitle;

    const uint8_t countryFlags = DecodeHamming84(p[9]);  // C11-C14 in bits 0-3
    if (countryFlags == 0xFF) {
        LogBitError("TezoApp: <Biterror in CountryFlags>\n");
    } else {
        const uint32_t national = (countryFlags >> 1 & 1) << 2 | (countryFlags >> 2 & 1) << 1 | (countryFlags >> 3 & 1);
        record->flags =
            (record->flags & ~(7u << kFlagNationalShift)) | kFlagNationalKnown | national << kFlagNationalShift;
    }
    CopyStripped(record->headerText, p + 10, 24);
    if (!IsDecimalPage(lastHeaderPage))
        return false;
    CopyStripped(pageStore.headerClock, p + 34, 8);
    return true;
}

// `data` is still in the PES data's bit order.
void DecodeRow(const uint8_t* data, uint8_t* to, int page)
{
    if (IsDecimalPage(page)) {
        for (int i = 0; i < kRowBytes; i++)
            to[i] = StripOddParityReversed(data[i]);
    } else if ((page & 0xFF) == 0xFE) {
        for (int i = 0; i < kRowBytes; i++)
            to[i] = DecodeHamming84Reversed(data[i]);
    } else {
        for (int i = 0; i < kRowBytes; i++)
            to[i] = ReverseBitOrder(data[i]);
    }
}

// Rows 24 and 25 live in the record itself; rows 1-23 in the magazine's buffer.
bool HandleRow(const uint8_t* data, int magazine, int row, MagazineBuffers* buffers)
{
    uint8_t* to;
    if (row <= 23) {
        to = MagazineRow(buffers, magazine, row);
        buffers->changed[magazine] = true;
    } else {
        PageRecord* record = FindPage(currentPage[magazine], currentSubPage[magazine]);
        if (!record)
            return true;
        if (!record->extraRows) {
            record->extraRows = static_cast<uint8_t(*)[kRowBytes]>(calloc(2, kRowBytes));
            if (!record->extraRows)
                return true;
        }
        to = record->extraRows[row - 24];
    }
    DecodeRow(data, to, currentPage[magazine]);
    return true;
}

// Packets 26-31, from the bit-reversed packet.
bool HandleOtherPacket(const uint8_t* p, int magazine, int packetNumber)
{
    switch (packetNumber) {
    case 26:
        return HandlePacket26(p, magazine);
    case 27:
        return HandlePacket27(p, magazine);
    case 28:
        return HandlePacket28(p, magazine);
    default:
        return true;  // X/29 other than /0, X/30, X/31
    }
}

}  // namespace

void HandleTeletextSlot(const uint8_t* slot, MagazineBuffers* buffers)
{
    if ((slot[0] != kDataUnitTeletext && slot[0] != kDataUnitSubtitle) || slot[1] != kDataUnitLength)
        return;  // PES header, stuffing or a unit of another length
    // EN 300 706 7.1.2: magazine and row address, two Hamming 8/4 bytes.
    const uint8_t* raw = slot + 4;
    const uint8_t a = DecodeHamming84Reversed(raw[0]);
    const uint8_t b = DecodeHamming84Reversed(raw[1]);
    if (a == 0xFF || b == 0xFF) {
        LogBitError("TezoApp: <Biterror in Packet>\n");
        return;
    }
    const int magazine = (a & 7) ? (a & 7) : 8;
    const int packetNumber = (a >> 3 & 1) | b << 1;

    // Display rows, by far the most packets, are decoded straight from the PES bytes.
    const bool pageKnown = currentPage[magazine] != -1 && currentSubPage[magazine] != -1;
    if (packetNumber >= 1 && packetNumber <= 25) {
        if (!pageKnown)
            return;
        if (HandleRow(raw + 2, magazine, packetNumber, buffers))
            StoreSelectedPage(magazine, buffers);
        return;
    }
    uint8_t p[kPacketBytes];
    for (int i = 0; i < kPacketBytes; i++)
        p[i] = ReverseBitOrder(raw[i]);
    bool selectedStep;
    if (packetNumber == 0) {
        selectedStep = HandleHeader(p, magazine, buffers);
    } else if (packetNumber == 29 && DecodeHamming84(p[2]) == 0) {
        int stop = 0, pending = 0;
        const int damage = DecodePageFormat(p, &pageStore.magazineEnhancement[magazine], &stop, &pending);
        LogPageFormatDamage(damage, stop, pending);
        selectedStep = true;
    } else if (!pageKnown) {
        return;
    } else {
        selectedStep = HandleOtherPacket(p, magazine, packetNumber);
    }
    if (selectedStep)
        StoreSelectedPage(magazine, buffers);
}

void HandleTeletextBlock(const uint8_t* block, MagazineBuffers* buffers)
{
    for (size_t offset = 0; offset < kBlockBytes; offset += kSlotBytes)
        HandleTeletextSlot(block + offset, buffers);
}

}  // namespace reference_model
