// The receiver's own demux driver: the request codes and parameter records of its DVB API
// generation, as the 32-bit PowerPC kernel encodes them.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/ioctl.h>

#include "platform/demux_backends.h"
#include "platform/demux_legacy.h"

namespace {

// The driver declares every demux request with a 4-byte argument.
constexpr unsigned long ReceiverWriteRequest(unsigned number)
{
    // ReceiverRequest(4, 4, n) puts direction 4 at bit 29 (0x80000000), size 4 at bit 16
    // (0x40000), 'o' (0x6f) at bit 8 and n below, so 42 gives 0x80046f2a.
    return ReceiverRequest(4, 4, number);
}

const unsigned long kLegacyStop = ReceiverWriteRequest(42);
const unsigned long kLegacySetFilter = ReceiverWriteRequest(43);
const unsigned long kLegacySetPesFilter = ReceiverWriteRequest(44);
const unsigned long kLegacySetBufferSize = ReceiverWriteRequest(45);

// These asserts pin each code to the exact value the driver compares against, so any change to
// ReceiverRequest fails the build instead of producing requests the driver rejects.
static_assert(kLegacyStop == 0x80046f2aul, "DMX_STOP of the receiver's driver");
static_assert(kLegacySetFilter == 0x80046f2bul, "DMX_SET_FILTER of the receiver's driver");
static_assert(kLegacySetPesFilter == 0x80046f2cul, "DMX_SET_PES_FILTER of the receiver's driver");
static_assert(kLegacySetBufferSize == 0x80046f2dul, "DMX_SET_BUFFER_SIZE of the receiver's driver");

// The driver's section filter record (dmxSctFilterParams): no mode bytes, 2 bytes of
// padding after the mask.
struct LegacySectionFilter {
    // The 16-bit PID is followed directly by the byte arrays, so filter starts at 2 and mask at
    // 18.
    uint16_t pid;
    uint8_t filter[16];
    uint8_t mask[16];
    // The mask ends at 34, and 4-byte alignment of the uint32 pushes timeout to 36; this padding
    // is what makes the record 44 bytes.
    uint32_t timeout;
    uint32_t flags;
};

static_assert(sizeof(LegacySectionFilter) == 44, "the driver reads 44 bytes");
static_assert(offsetof(LegacySectionFilter, filter) == 2, "filter bytes follow the PID");
static_assert(offsetof(LegacySectionFilter, mask) == 18, "mask bytes follow the filter");
static_assert(offsetof(LegacySectionFilter, timeout) == 36, "timeout after 2 bytes of padding");
static_assert(offsetof(LegacySectionFilter, flags) == 40, "flags end the record");

// The driver's PES filter record (dmxPesFilterParams); the enums are ints.
struct LegacyPesFilter {
    uint16_t pid;
    // Alignment leaves 2 bytes of padding after the 16-bit PID, so the three enums sit at 4, 8 and
    // 12, flags at 16, and the record is 20 bytes.
    int32_t input;
    int32_t output;
    int32_t pesType;
    uint32_t flags;
};

static_assert(sizeof(LegacyPesFilter) == 20, "PID, three enums and the flags");

// Driver-side enum values written into LegacyPesFilter by LegacyDemuxSetPesFilter.
const int32_t kLegacyInputFrontend = 0;
const int32_t kLegacyOutputTap = 1;
const int32_t kLegacyPesTeletext = 5;

// Errors taken to mean the driver does not know the request code, as opposed to a failure of a
// request it does know.
bool UnknownRequest(int error)
{
    return error == ENOTTY || error == EINVAL || error == ENOSYS;
}

// The driver behind every descriptor of the process is the same one.
StcRequestChoice stcRequest;

}  // namespace

// chosen_ starts at kUntried. On the first call the loop tries index 0 and, on an unknown-code
// error, index 1. Success stores the index; if both fail as unknown, kNone is stored. Once an
// index is stored, only that code is tried, and its failure returns -1 at once. A first-round
// error that is not an unknown-code error stores nothing, so the next call starts over.
int StcRequestChoice::Read(const Request& request, uint64_t* stc)
{
    static const unsigned long codes[] = {kStcRequestDriverStyle, kStcRequestLinuxDvbStyle};
    // kNone doubles as the table length, so adding a code without raising kNone stops the build.
    static_assert(sizeof codes / sizeof codes[0] == kNone, "kNone follows the last code");
    int index = chosen_.load();
    if (index == kNone) {
        errno = ENOTTY;
        return -1;
    }
    for (int i = index == kUntried ? 0 : index; i < kNone; i++) {
        LegacyStcRecord record;
        // The record is zeroed before each try, so num asks for counter 0 and stale fields from a
        // failed try never reach the division.
        memset(&record, 0, sizeof record);
        // On success the count is divided by base, with 0 treated as 1: stc 180000 with base 2
        // gives 90000.
        if (request(codes[i], &record) == 0) {
            chosen_.store(i);
            *stc = record.stc / (record.base == 0 ? 1 : record.base);
            return 0;
        }
        // After a code has been chosen, or for any error other than an unknown code, the errno of
        // this try is returned unchanged.
        if (index != kUntried || !UnknownRequest(errno))
            return -1;
    }
    // Recording kNone makes every later call fail with ENOTTY without issuing an ioctl.
    chosen_.store(kNone);
    errno = ENOTTY;
    return -1;
}

int LegacyDemuxSetBufferSize(int fd, unsigned long size)
{
    // The size is passed as the ioctl argument value itself, not through a pointer.
    return ioctl(fd, kLegacySetBufferSize, size) < 0 ? -1 : 0;
}

int LegacyDemuxSetSectionFilter(int fd, const SectionFilterParams* params)
{
    LegacySectionFilter record;
    // Zeroing also clears the 2 padding bytes that the driver reads as part of its 44.
    memset(&record, 0, sizeof record);
    record.pid = params->pid;
    memcpy(record.filter, params->filter, sizeof record.filter);
    memcpy(record.mask, params->mask, sizeof record.mask);
    record.timeout = params->timeoutMs;
    record.flags = params->flags;
    return ioctl(fd, kLegacySetFilter, &record) < 0 ? -1 : 0;
}

int LegacyDemuxSetPesFilter(int fd, int pid)
{
    LegacyPesFilter record;
    memset(&record, 0, sizeof record);
    // The cast keeps the low 16 bits of pid, so 0x12345 becomes 0x2345.
    record.pid = uint16_t(pid);
    record.input = kLegacyInputFrontend;
    record.output = kLegacyOutputTap;
    record.pesType = kLegacyPesTeletext;
    // kDemuxImmediateStart is asserted equal to DMX_IMMEDIATE_START in the Linux DVB backend.
    record.flags = kDemuxImmediateStart;
    return ioctl(fd, kLegacySetPesFilter, &record) < 0 ? -1 : 0;
}

int LegacyDemuxStop(int fd)
{
    // DMX_STOP takes no argument.
    return ioctl(fd, kLegacyStop) < 0 ? -1 : 0;
}

int LegacyDemuxGetStc(int fd, uint64_t* stc)
{
    // The lambda binds fd, but the code choice lives in the single stcRequest, so whichever
    // descriptor calls first settles the code for every descriptor.
    const auto request = [fd](unsigned long code, LegacyStcRecord* record) {
        return ioctl(fd, code, record) < 0 ? -1 : 0;
    };
    return stcRequest.Read(request, stc);
}
