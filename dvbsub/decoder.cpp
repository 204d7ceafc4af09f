// The decoder's entry: PES packets to segments (EN 300 743 7.1), each segment to its step,
// completed display sets handed out.
#include "dvbsub/segments.h"

#include <algorithm>
#include <utility>

#include "platform/log.h"
#include "ts/pes_header.h"
#include "ts/pes_timestamp.h"

namespace {

const uint8_t kSyncByte = 0x0F;
const uint8_t kEndMarker = 0xFF;
const uint8_t kDataIdentifier = 0x20;
const size_t kSegmentHeader = 6;
// EN 300 743 7.2: after the display definition come disparity signalling (0x15) and the
// alternative CLUT (0x16); types past them up to the end of a display set are reserved.
const int kLastKnownSegment = 0x16;

bool Acquired(const DvbSubDecoder* decoder, int type)
{
    return decoder->acquired || type == kSegmentDisplayDefinition || type == kSegmentPageComposition;
}

// Ancillary pages carry only what several services share: CLUTs and objects.
bool Accepted(const DvbSubDecoder* decoder, const DvbSubSegment& segment)
{
    if (segment.page == decoder->compositionPage)
        return true;
    return segment.page == decoder->ancillaryPage &&
           (segment.type == kSegmentClutDefinition || segment.type == kSegmentObjectData);
}

void HandleSegment(DvbSubDecoder* decoder, const DvbSubSegment& segment)
{
    if (!Accepted(decoder, segment) || !Acquired(decoder, segment.type))
        return;
    switch (segment.type) {
    case kSegmentDisplayDefinition:
        DvbSubDisplayDefinition(decoder, segment.body, segment.length);
        break;
    case kSegmentPageComposition:
        DvbSubEndDisplaySet(decoder);  // a set whose end segment was lost
        DvbSubPageComposition(decoder, segment.body, segment.length);
        break;
    case kSegmentRegionComposition:
        DvbSubRegionComposition(decoder, segment.body, segment.length);
        break;
    case kSegmentClutDefinition:
        DvbSubClutDefinition(decoder, segment.body, segment.length);
        break;
    case kSegmentObjectData:
        DvbSubObjectData(decoder, segment.body, segment.length);
        break;
    case kSegmentEndOfDisplaySet:
        DvbSubEndDisplaySet(decoder);
        break;
    default:
        break;  // reserved and disparity segments: not for a 2D screen
    }
}

bool KnownType(int type)
{
    return (type >= kSegmentPageComposition && type <= kLastKnownSegment) || type == kSegmentEndOfDisplaySet;
}

// After a break in the framing: the first byte from `from` on at which a segment of our pages
// starts, of a known type, fits the data and is followed by a sync byte, the end marker or the
// end, as a real one would be. Pixel data rarely passes all of that.
bool FindNextSegment(const DvbSubDecoder* decoder, const uint8_t* data, size_t length, size_t from, size_t* offset)
{
    for (size_t at = from; at + kSegmentHeader <= length; at++) {
        const uint8_t* header = data + at;
        const int page = header[2] << 8 | header[3];
        if (header[0] != kSyncByte || !KnownType(header[1]) ||
            (page != decoder->compositionPage && page != decoder->ancillaryPage))
            continue;
        const size_t bodyLength = size_t(header[4] << 8 | header[5]);
        if (bodyLength > length - at - kSegmentHeader)
            continue;
        const size_t next = at + kSegmentHeader + bodyLength;
        if (next == length || data[next] == kSyncByte || data[next] == kEndMarker) {
            *offset = at;
            return true;
        }
    }
    return false;
}

}  // namespace

bool DvbSubFirstDamage(DvbSubDecoder* decoder, DvbSubDamage kind)
{
    const unsigned bit = 1u << kind;
    const bool first = (decoder->damageLogged & bit) == 0;
    decoder->damageLogged |= bit;
    return first;
}

void DvbSubReset(DvbSubDecoder* decoder, int compositionPage, int ancillaryPage)
{
    DvbSubStartEpoch(decoder);
    decoder->compositionPage = compositionPage;
    decoder->ancillaryPage = ancillaryPage;
    decoder->acquired = false;
    decoder->pending = false;
    decoder->completed = false;
    decoder->damageLogged = 0;
    decoder->pts = -1;
    decoder->pageVersion = -1;
    decoder->timeOut = 0;
    decoder->displayWidth = kDvbSubSdWidth;
    decoder->displayHeight = kDvbSubSdHeight;
    decoder->windowX = decoder->windowY = 0;
    decoder->placeCount = 0;
    decoder->done = DvbSubDisplaySet();
}

// ISO/IEC 13818-1 2.4.3.6: start code, stream id, length, flags, header length, PTS.
bool DvbSubPesPayload(const uint8_t* pes, size_t length, const uint8_t** payload, size_t* payloadLength, int64_t* pts)
{
    if (length < kPesFixedHeaderSize || !HasPesStartCode(pes) || pes[3] != kPrivateStream1)
        return false;
    const size_t declared = PesDeclaredSize(pes);
    const size_t end = declared == kPesStartSize || declared > length ? length : declared;
    const size_t start = kPesFixedHeaderSize + size_t(pes[8]);
    const bool hasPts = (pes[7] & 0x80) != 0;
    if (start > end || (hasPts && !PesAnnouncesPts(pes)))
        return false;
    *pts = hasPts ? ReadPesTimestamp(pes + kPesFixedHeaderSize) : -1;
    *payload = pes + start;
    *payloadLength = end - start;
    return true;
}

DvbSubSegmentRead DvbSubNextSegment(const uint8_t* data, size_t length, size_t* offset, DvbSubSegment* segment)
{
    if (*offset >= length || data[*offset] == kEndMarker)
        return DvbSubSegmentRead::kEnd;
    if (data[*offset] != kSyncByte || length - *offset < kSegmentHeader)
        return DvbSubSegmentRead::kBroken;
    const uint8_t* header = data + *offset;
    const size_t bodyLength = size_t(header[4] << 8 | header[5]);
    if (bodyLength > length - *offset - kSegmentHeader)
        return DvbSubSegmentRead::kBroken;
    segment->type = header[1];
    segment->page = header[2] << 8 | header[3];
    segment->body = header + kSegmentHeader;
    segment->length = bodyLength;
    *offset += kSegmentHeader + bodyLength;
    return DvbSubSegmentRead::kSegment;
}

bool DvbSubFramedPes(const uint8_t* pes, size_t length)
{
    const uint8_t* data;
    size_t dataLength;
    int64_t pts;
    if (!DvbSubPesPayload(pes, length, &data, &dataLength, &pts) || dataLength < 3 || data[0] != kDataIdentifier ||
        data[1] != 0)
        return false;
    size_t offset = 2;
    DvbSubSegment segment;
    DvbSubSegmentRead read;
    while ((read = DvbSubNextSegment(data, dataLength, &offset, &segment)) == DvbSubSegmentRead::kSegment) {
    }
    if (read != DvbSubSegmentRead::kEnd || offset == dataLength)
        return false;
    for (; offset < dataLength; offset++) {
        if (data[offset] != kEndMarker)
            return false;
    }
    return true;
}

DvbSubFeed DvbSubFeedPes(DvbSubDecoder* decoder, const uint8_t* data, size_t length, int64_t pts)
{
    if (length < 2 || data[0] != kDataIdentifier || data[1] != 0) {
        if (DvbSubFirstDamage(decoder, kDamagePesData))
            LogPrintf("TezoApp: DVB subtitle PES without its data identifier, skipped\n");
        return DvbSubFeed::kDamaged;
    }
    if (decoder->pending && pts != decoder->pts)
        DvbSubEndDisplaySet(decoder);
    decoder->pts = pts;
    // A break may lie in the length of the segment before it, which then hid the next header:
    // the search for the next segment starts just after that segment's start (at the first
    // segment's place when none came before).
    size_t offset = 2, lastStart = 1;
    bool broken = false;
    DvbSubSegment segment;
    DvbSubSegmentRead read;
    while ((read = DvbSubNextSegment(data, length, &offset, &segment)) != DvbSubSegmentRead::kEnd) {
        if (read == DvbSubSegmentRead::kSegment) {
            lastStart = size_t(segment.body - data) - kSegmentHeader;
            HandleSegment(decoder, segment);
            continue;
        }
        if (DvbSubFirstDamage(decoder, kDamagePesData))
            LogPrintf("TezoApp: DVB subtitle segment at byte %u broken or truncated, skipped to the next one\n",
                      unsigned(offset));
        broken = true;
        if (!FindNextSegment(decoder, data, length, lastStart + 1, &offset))
            break;
    }
    return broken ? DvbSubFeed::kDamaged : DvbSubFeed::kWhole;
}

DvbSubTake DvbSubTakeDisplaySet(DvbSubDecoder* decoder, DvbSubDisplaySet* set)
{
    if (!decoder->completed)
        return DvbSubTake::kNone;
    DvbSubSwapSets(set, &decoder->done);
    decoder->completed = false;
    return DvbSubTake::kTaken;
}

void DvbSubSwapSets(DvbSubDisplaySet* a, DvbSubDisplaySet* b)
{
    std::swap(a->pts, b->pts);
    std::swap(a->timeOut, b->timeOut);
    std::swap(a->displayWidth, b->displayWidth);
    std::swap(a->displayHeight, b->displayHeight);
    const int used = std::max(a->regionCount, b->regionCount);
    std::swap(a->regionCount, b->regionCount);
    for (int r = 0; r < used; r++)
        std::swap(a->regions[r], b->regions[r]);
}
