// The receiver's own demux driver generation: how its requests are numbered, and which code
// of the system time counter request it answers, found once per process.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// PowerPC ioctl numbers: 3 direction bits at 29 (4 = write, 2 = read), 13 size bits at 16,
// then the type and the number.
constexpr unsigned long ReceiverRequest(unsigned direction, unsigned size, unsigned number)
{
    return static_cast<unsigned long>(direction) << 29 | static_cast<unsigned long>(size) << 16 |
           static_cast<unsigned long>('o') << 8 | number;
}

// DMX_GET_STC's record: which counter (0), the divisor, then the count in base * 90 kHz, in
// native memory (big-endian on the box) as the kernel stores it.
struct LegacyStcRecord {
    uint32_t num;
    uint32_t base;
    uint64_t stc;
};

static_assert(sizeof(LegacyStcRecord) == 16, "the driver reads and writes 16 bytes");
static_assert(offsetof(LegacyStcRecord, base) == 4, "the divisor follows the counter's number");
static_assert(offsetof(LegacyStcRecord, stc) == 8, "the count is the record's second half");

// DMX_GET_STC is request 50; the driver declares its requests with a 4-byte size field, the
// later Linux DVB API with the record's size. Tried in this order.
const unsigned long kStcRequestDriverStyle = ReceiverRequest(6, 4, 50);
const unsigned long kStcRequestLinuxDvbStyle = ReceiverRequest(6, sizeof(LegacyStcRecord), 50);

static_assert(kStcRequestDriverStyle == 0xC0046F32ul, "_IOWR('o', 50) with the driver's size 4");
static_assert(kStcRequestLinuxDvbStyle == 0xC0106F32ul, "_IOWR('o', 50, struct dmx_stc)");

// The code of the STC request this driver knows, tried once per process.
class StcRequestChoice {
public:
    // One request as ioctl makes it: 0, or -1 with errno.
    using Request = std::function<int(unsigned long code, LegacyStcRecord* record)>;

    // 0 with the counter (stc / base, base 0 taken as 1), or -1 with errno. ENOTTY, EINVAL and
    // ENOSYS (an emulator's answer) mean the driver does not know a code, and the next is
    // tried; once one worked only it is used, once none did every call fails with ENOTTY at
    // once. Any other error is the request's own and decides nothing.
    int Read(const Request& request, uint64_t* stc);

private:
    static const int kUntried = -1;
    static const int kNone = 2;
    std::atomic<int> chosen_{kUntried};  // index into the codes in the order tried
};
