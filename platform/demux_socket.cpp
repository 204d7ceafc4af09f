// The virtual receiver's demultiplexer: requests and data over a SOCK_SEQPACKET connection.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/demux_backends.h"
#include "platform/demux_protocol.h"

namespace {

// Large enough for any section (4096 bytes), so stale data is skipped whole.
const size_t kScratchSize = 4096 + 64;
// The most pieces one read of a PES filter takes.
const size_t kPiecesPerRead = 64;

// A zero-length message is a section timeout; after the server has gone, with nothing
// left to read, it is the end of the stream instead.
bool PeerHasClosed(int fd)
{
    pollfd p = {fd, POLLRDHUP, 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & (POLLHUP | POLLRDHUP)) == 0)
        return false;
    int queued = 0;
    return ioctl(fd, SIOCINQ, &queued) != 0 || queued == 0;
}

// The data message that came last before an acknowledgement: a request's answer.
struct LastMessage {
    uint8_t bytes[kDemuxStcSize];
    ssize_t length = -1;
};

// Sends one request and waits for its acknowledgement, dropping the data of the filter
// that the request replaces; the message right before the acknowledgement goes to *last.
int Transact(int fd, const DemuxRequest& request, LastMessage* last = nullptr)
{
    uint8_t message[kDemuxRequestSize];
    EncodeDemuxRequest(request, message);
    ssize_t sent;
    do
        sent = send(fd, message, sizeof message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent != ssize_t(sizeof message)) {
        if (sent >= 0)
            errno = EIO;
        return -1;
    }
    uint8_t reply[kScratchSize];
    while (true) {
        const ssize_t length = recv(fd, reply, sizeof reply, 0);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (length == 0 && PeerHasClosed(fd)) {
            errno = ECONNRESET;
            return -1;
        }
        if (!IsDemuxAck(reply, size_t(length))) {
            if (last != nullptr) {
                last->length = length;
                memcpy(last->bytes, reply, std::min(sizeof last->bytes, size_t(length)));
            }
            continue;
        }
        const int32_t result = int32_t(GetBigEndian32(reply + sizeof kDemuxAckMagic));
        if (result == 0)
            return 0;
        errno = result < 0 ? -result : EIO;
        return -1;
    }
}

DemuxRequest NewRequest(uint32_t op)
{
    DemuxRequest request;
    memset(&request, 0, sizeof request);
    request.op = op;
    return request;
}

}  // namespace

int SocketDemuxConnect(const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    strcpy(address.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int SocketDemuxSetBufferSize(int fd, unsigned long size)
{
    DemuxRequest request = NewRequest(kDemuxOpSetBufferSize);
    request.value = uint32_t(size > 0xFFFFFFFFul ? 0xFFFFFFFFul : size);
    return Transact(fd, request);
}

int SocketDemuxSetSectionFilter(int fd, const SectionFilterParams* params)
{
    DemuxRequest request = NewRequest(kDemuxOpSetSectionFilter);
    request.pid = params->pid;
    memcpy(request.filter, params->filter, sizeof request.filter);
    memcpy(request.mask, params->mask, sizeof request.mask);
    request.timeoutMs = params->timeoutMs;
    request.flags = params->flags;
    return Transact(fd, request);
}

int SocketDemuxSetPesFilter(int fd, int pid)
{
    DemuxRequest request = NewRequest(kDemuxOpSetPesFilter);
    request.pid = uint32_t(pid);
    request.flags = kDemuxImmediateStart;
    request.value = 5;  // the driver's teletext PES type, for the server's log
    return Transact(fd, request);
}

int SocketDemuxStop(int fd)
{
    return Transact(fd, NewRequest(kDemuxOpStop));
}

int SocketDemuxGetStc(int fd, uint64_t* stc)
{
    LastMessage last;
    if (Transact(fd, NewRequest(kDemuxOpGetStc), &last) != 0)
        return -1;
    if (last.length != ssize_t(kDemuxStcSize)) {
        errno = EIO;  // acknowledged without its answer: not the protocol
        return -1;
    }
    *stc = DecodeDemuxStc(last.bytes);
    return 0;
}

ssize_t SocketDemuxRead(int fd, void* buffer, size_t size)
{
    ssize_t length;
    do
        length = recv(fd, buffer, size, 0);
    while (length < 0 && errno == EINTR);
    if (length != 0)
        return length;
    errno = PeerHasClosed(fd) ? ECONNRESET : ETIMEDOUT;
    return -1;
}

namespace {

// The message headers for one reading thread's buffer, set up at its first read: the kernel
// leaves them as they are, apart from the lengths and flags it reports.
struct PieceSlots {
    const uint8_t* buffer = nullptr;
    size_t count = 0;
    iovec pieces[kPiecesPerRead];
    mmsghdr messages[kPiecesPerRead];
};

thread_local PieceSlots threadSlots;

PieceSlots* SlotsFor(uint8_t* buffer, size_t count)
{
    PieceSlots* slots = &threadSlots;
    if (slots->buffer == buffer && slots->count == count)
        return slots;
    for (size_t i = 0; i < count; i++) {
        slots->pieces[i] = {buffer + i * kDemuxPieceBytes, kDemuxPieceBytes};
        slots->messages[i].msg_hdr = msghdr();
        slots->messages[i].msg_hdr.msg_iov = &slots->pieces[i];
        slots->messages[i].msg_hdr.msg_iovlen = 1;
    }
    slots->buffer = buffer;
    slots->count = count;
    return slots;
}

}  // namespace

// One system call takes what is queued: it waits for the first piece only. Each piece lands in
// a slot of its own; a short one (the end of a PES packet) closes the gap after it.
ssize_t SocketDemuxReadPieces(int fd, void* buffer, size_t size)
{
    const size_t count = std::min(size / kDemuxPieceBytes, kPiecesPerRead);
    if (count < 2)
        return SocketDemuxRead(fd, buffer, size);
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    PieceSlots* slots = SlotsFor(bytes, count);
    mmsghdr* messages = slots->messages;
    int received;
    do
        received = recvmmsg(fd, messages, unsigned(count), MSG_WAITFORONE, nullptr);
    while (received < 0 && errno == EINTR);
    if (received < 0)
        return -1;
    size_t length = 0;
    for (int i = 0; i < received && messages[i].msg_len > 0; i++) {
        if (slots->pieces[i].iov_base != bytes + length)
            memmove(bytes + length, slots->pieces[i].iov_base, messages[i].msg_len);
        length += messages[i].msg_len;
    }
    if (length != 0)
        return ssize_t(length);
    errno = PeerHasClosed(fd) ? ECONNRESET : ETIMEDOUT;
    return -1;
}
