// Packet steps of the reading thread: EN 300 472 data units to EN 300 706 packets, page
// headers and rows filed per magazine, and the selected page kept fresh in the store.
#include "teletext/packet_steps.h"

#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "teletext/acquisition.h"
#include "teletext/bit_error_log.h"
#include "teletext/decode.h"
#include "teletext/enhancement.h"
#include "ts/pes_header.h"
#include "ts/pes_timestamp.h"

namespace {

const int kPacketBytes = 42;
const uint8_t kDataUnitTeletext = 0x02;
const uint8_t kDataUnitSubtitle = 0x03;
const uint8_t kDataUnitLength = 0x2C;

uint8_t* MagazineRow(MagazineBuffers* buffers, int magazine, int row)
{
    return buffers->rows[magazine] + (row - 1) * kRowBytes;
}

// Rows the record already holds packed would be packed into the same bytes again.
void StoreRows(int magazine, MagazineBuffers* buffers)
{
    if (buffers->inStore[magazine])
        StoreUnchangedPage(currentPage[magazine], currentSubPage[magazine]);
    else
        buffers->inStore[magazine] =
            StorePage(currentPage[magazine], currentSubPage[magazine], buffers->rows[magazine]);
}

// The PTS goes first: the render thread takes a changed page with the PTS it reads then.
void StoreSelectedPage(int magazine, MagazineBuffers* buffers)
{
    if (currentPage[magazine] != selectedPage.load(std::memory_order_relaxed) || currentSubPage[magazine] == -1)
        return;
    selectedPagePts.store(PackPagePts(buffers->hasPesPts, buffers->pesPts), std::memory_order_relaxed);
    StoreRows(magazine, buffers);
    displayedSubPage.store(currentSubPage[magazine], std::memory_order_relaxed);
}

void CopyStripped(uint8_t* to, const uint8_t* raw, int count)
{
    for (int i = 0; i < count; i++)
        to[i] = StripOddParityReversed(raw[i]);
}

// The record's flags after a header: page function, C5 and C6, and the national option of
// C12-C14 (C11-C14 in bits 0-3 of countryFlags), which a bit error leaves as it was.
uint32_t HeaderFlags(uint32_t flags, int page, uint8_t s4, uint8_t countryFlags)
{
    if ((page & 0xFF) == 0xFE)
        flags = (flags & ~kFlagFunctionMask) | uint32_t(kFunctionMagazineOrganisation) << kFlagFunctionShift;
    flags &= ~(kFlagBoxed | kFlagSubtitle);
    if (s4 & 0x0C)  // C5 newsflash, C6 subtitle
        flags |= kFlagBoxed;
    if (s4 & 0x08)
        flags |= kFlagSubtitle;
    if (countryFlags == 0xFF) {
        LogBitError("TezoApp: <Biterror in CountryFlags>\n");
        return flags;
    }
    const uint32_t national = (countryFlags >> 1 & 1) << 2 | (countryFlags >> 2 & 1) << 1 | (countryFlags >> 3 & 1);
    return (flags & ~(7u << kFlagNationalShift)) | kFlagNationalKnown | national << kFlagNationalShift;
}

// EN 300 706 9.3.1: the header's subcode S1-S4 and control bits C4-C14 are Hamming 8/4
// coded; a header decoded into a valid page address starts (or resumes) that page.
// `raw` is still in the PES data's bit order. Returns true when the selected-page step follows.
bool HandleHeader(const uint8_t* raw, int magazine, MagazineBuffers* buffers)
{
    const int previousPage = currentPage[magazine];
    const int previousSubPage = currentSubPage[magazine];
    // A page whose rows did not arrive since it was loaded is in the store as it stands.
    if (previousPage != -1 && previousSubPage != -1 && buffers->rowsArrived[magazine])
        StoreRows(magazine, buffers);
    const bool heldInStore = previousPage != -1 && previousSubPage != -1 && buffers->inStore[magazine];
    buffers->inStore[magazine] = false;

    const uint8_t units = DecodeHamming84Reversed(raw[2]);
    const uint8_t tens = DecodeHamming84Reversed(raw[3]);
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

    const uint8_t s4 = DecodeHamming84Reversed(raw[7]);
    const uint8_t s3 = DecodeHamming84Reversed(raw[6]);
    const uint8_t s2 = DecodeHamming84Reversed(raw[5]);
    const uint8_t s1 = DecodeHamming84Reversed(raw[4]);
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
    // The magazine's buffer starts from what the store holds for the page, unless it holds
    // that very page already: the one it sent last, as stored (and not dropped since).
    const bool bufferHoldsPage =
        heldInStore && page == previousPage && subPage == previousSubPage && HoldsPackedRows(record);
    buffers->inStore[magazine] = bufferHoldsPage || LoadPage(page, subPage, buffers->rows[magazine]);
    buffers->rowsArrived[magazine] = false;
    if (s2 & 8) {  // C4, erase page
        ErasePage(page, subPage);
        memset(buffers->rows[magazine], ' ', kPageRowsBytes);
        buffers->inStore[magazine] = false;
    }
    SetPageFlags(record, HeaderFlags(record->flags, page, s4, DecodeHamming84Reversed(raw[9])));
    CopyStripped(record->headerText, raw + 10, 24);
    if (!IsDecimalPage(lastHeaderPage))
        return false;
    CopyStripped(pageStore.headerClock, raw + 34, 8);
    return true;
}

// `data` is still in the PES data's bit order. Every kind of page is one table lookup a byte,
// four bytes a step: the loop's own instructions would otherwise cost as much again.
void DecodeRow(const uint8_t* data, uint8_t* to, int page)
{
    using namespace teletext_tables;
    const uint8_t* table = kReverse.data();
    if (IsDecimalPage(page))
        table = kOddParityReversed.data();
    else if ((page & 0xFF) == 0xFE)
        table = kHamming84Reversed.data();
    for (int i = 0; i < kRowBytes; i += 4) {
        to[i] = table[data[i]];
        to[i + 1] = table[data[i + 1]];
        to[i + 2] = table[data[i + 2]];
        to[i + 3] = table[data[i + 3]];
    }
}

// Rows 24 and 25 live in the record itself; rows 1-23 in the magazine's buffer, where a row
// sent again unchanged leaves the page as the store holds it.
bool HandleRow(const uint8_t* data, int magazine, int row, MagazineBuffers* buffers)
{
    if (row <= 23) {
        uint8_t decoded[kRowBytes];
        DecodeRow(data, decoded, currentPage[magazine]);
        uint8_t* to = MagazineRow(buffers, magazine, row);
        buffers->rowsArrived[magazine] = true;
        if (memcmp(to, decoded, kRowBytes) != 0) {
            memcpy(to, decoded, kRowBytes);
            buffers->inStore[magazine] = false;
        }
        return true;
    }
    PageRecord* record = FindPage(currentPage[magazine], currentSubPage[magazine]);
    if (!record)
        return true;
    if (!record->extraRows) {
        record->extraRows = static_cast<uint8_t(*)[kRowBytes]>(calloc(2, kRowBytes));
        if (!record->extraRows)
            return true;
    }
    DecodeRow(data, record->extraRows[row - 24], currentPage[magazine]);
    return true;
}

void Reverse(const uint8_t* raw, uint8_t* p)
{
    for (int i = 0; i < kPacketBytes; i++)
        p[i] = ReverseBitOrder(raw[i]);
}

// Packets 26-31; only 26-28 are decoded, from the bit-reversed packet.
bool HandleOtherPacket(const uint8_t* raw, int magazine, int packetNumber)
{
    if (packetNumber < 26 || packetNumber > 28)
        return true;  // X/29 other than /0, X/30, X/31
    uint8_t p[kPacketBytes];
    Reverse(raw, p);
    switch (packetNumber) {
    case 26:
        return HandlePacket26(p, magazine);
    case 27:
        return HandlePacket27(p, magazine);
    default:
        return HandlePacket28(p, magazine);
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
    bool selectedStep;
    if (packetNumber == 0) {
        selectedStep = HandleHeader(raw, magazine, buffers);
    } else if (packetNumber == 29 && DecodeHamming84Reversed(raw[2]) == 0) {
        uint8_t p[kPacketBytes];
        Reverse(raw, p);
        int stop = 0, pending = 0;
        const int damage = DecodePageFormat(p, &pageStore.magazineEnhancement[magazine], &stop, &pending);
        LogPageFormatDamage(damage, stop, pending);
        selectedStep = true;
    } else if (!pageKnown) {
        return;
    } else {
        selectedStep = HandleOtherPacket(raw, magazine, packetNumber);
    }
    if (selectedStep)
        StoreSelectedPage(magazine, buffers);
}

namespace {

// ISO/IEC 13818-1 2.4.3.6: private stream 1, the PTS flag, and the PTS after the header length.
void TakePesHeader(const uint8_t* block, MagazineBuffers* buffers)
{
    if (!HasPesStartCode(block) || block[3] != kPrivateStream1)
        return;
    buffers->hasPesPts = PesHasMarkedPts(block);
    buffers->pesPts = ReadPesTimestamp(block + kPesFixedHeaderSize);
}

}  // namespace

void HandleTeletextBlock(const uint8_t* block, MagazineBuffers* buffers)
{
    TakePesHeader(block, buffers);
    for (size_t offset = 0; offset < kBlockBytes; offset += kSlotBytes)
        HandleTeletextSlot(block + offset, buffers);
}

// The driver hands out what is queued, whole blocks as the stream's PES packets are made of.
void HandleTeletextRead(const uint8_t* data, ssize_t length, MagazineBuffers* buffers)
{
    const size_t bytes = length > 0 ? size_t(length) : 0;
    for (size_t offset = 0; offset + kBlockBytes <= bytes; offset += kBlockBytes)
        HandleTeletextBlock(data + offset, buffers);
    if (length <= 0 || bytes % kBlockBytes != 0)
        LogPrintf("TezoApp: readerror\n");
}
