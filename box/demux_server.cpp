// Demux connections: requests and acknowledgements, filtered data queued per descriptor up
// to its buffer size, section timeouts as empty messages.
#include "box/demux_server.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "box/box_log.h"
#include "ts/pes_header.h"

namespace {

// The per-descriptor bound on unread data until the reader sets its own with
// kDemuxOpSetBufferSize.
const size_t kDefaultBufferSize = 8192;
// What one queued message costs beyond its bytes, so that tiny pieces are not free.
const size_t kMessageCost = 64;
// The kernel's share of a descriptor's unread messages stays small; the rest waits in the queue.
const int kSocketSendBuffer = 32768;

// One queued record for the reader; an empty data message stands for a section timeout.
struct Message {
    std::vector<uint8_t> bytes;
    bool answer;  // a request's acknowledgement or its answer, not filtered data
};

}  // namespace

// One per accepted socket, held in connections_ under its fd; the serve thread and the playout
// threads reach it only while holding lock_.
struct DemuxServer::Connection {
    int fd = -1;
    int id = 0;
    std::unique_ptr<DemuxFilter> filter;
    std::deque<Message> queue;  // data messages and acknowledgements, in order
    // queuedData counts only data bytes and is checked against bufferSize; answers counts queued
    // acknowledgements and answers and is checked against limits_.unreadAnswers.
    size_t queuedData = 0;
    size_t answers = 0;
    size_t bufferSize = kDefaultBufferSize;
    bool droppingPes = false;  // the rest of a PES packet that did not fit
    bool overTotal = false;    // logged once per overflow of the total
};

DemuxServer::DemuxServer(const DemuxLimits& limits) : limits_(limits) {}

DemuxServer::~DemuxServer()
{
    Stop();
}

// The path needs room for its terminating NUL in sun_path, hence the >= test; unlink clears a
// socket left over from an earlier run, which would make bind fail.
int DemuxServer::Start(const std::string& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    strcpy(address.sun_path, socketPath.c_str());
    unlink(socketPath.c_str());
    listener_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int pipeFds[2];
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // errno is saved because close may overwrite it, so the caller logs the failure that
        // stopped the start.
        const int error = errno;
        if (listener_ >= 0)
            close(listener_);
        listener_ = -1;
        errno = error;
        return -1;
    }
    path_ = socketPath;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    thread_ = std::thread(&DemuxServer::Serve, this);
    return 0;
}

// Returns at once when the serve thread never started or was already joined, so the destructor's
// call after an explicit Stop does nothing.
void DemuxServer::Stop()
{
    if (!thread_.joinable())
        return;
    // The wake byte makes poll return at once instead of after up to 1000 ms.
    stopping_ = true;
    Wake();
    thread_.join();
    for (auto& entry : connections_)
        close(entry.first);
    connections_.clear();
    close(listener_);
    close(wakeRead_);
    close(wakeWrite_);
    unlink(path_.c_str());
}

void DemuxServer::Wake()
{
    const uint8_t byte = 1;
    ssize_t ignored = write(wakeWrite_, &byte, 1);  // a full pipe already wakes the loop
    (void)ignored;
}

// Runs on the playout threads: the parsing happens before the lock, and only packets of the
// delivered mux reach the filters.
void DemuxServer::OnPacket(int mux, const uint8_t* packet)
{
    TsPacketInfo info;
    if (!ParseTsPacket(packet, &info))
        return;
    std::lock_guard<std::mutex> guard(lock_);
    if (mux != deliveredMux_)
        return;
    bool queued = false;
    bool tapped = false;
    for (auto& entry : connections_) {
        Connection* c = entry.second.get();
        if (c->filter->pid() != info.pid)
            continue;
        const size_t before = c->queue.size();
        c->filter->Feed(info);
        // A queue that grew during Feed means new data, so the serve thread is woken to send it.
        queued = queued || c->queue.size() != before;
        tapped = tapped || c->filter->tapsPes();
    }
    uint64_t pts;
    // Only a packet that starts a payload can begin a PES header, and the PTS is reported once per
    // packet, however many descriptors tap its PID.
    if (tapped && hooks_.onTappedPts && info.payloadStart && info.payload != nullptr &&
        ReadPesPts(info.payload, info.payloadLength, &pts))
        hooks_.onTappedPts(mux, info.pid, pts);
    if (queued)
        Wake();
}

// On a change of mux every filter drops its partial sections and PES packets, so pieces from two
// multiplexes are never joined.
void DemuxServer::SetDeliveredMux(int mux)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (mux == deliveredMux_)
        return;
    deliveredMux_ = mux;
    for (auto& entry : connections_)
        entry.second->filter->Reset();
}

void DemuxServer::OnRestart(int mux)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (mux != deliveredMux_)
        return;
    for (auto& entry : connections_)
        entry.second->filter->Reset();
}

// Runs as a filter's Deliver callback, inside OnPacket while lock_ is held.
void DemuxServer::Enqueue(Connection* c, const uint8_t* data, size_t length, bool first)
{
    // The first piece of a new unit ends any dropping, so an overflow never loses more than the
    // rest of one unit.
    if (first)
        c->droppingPes = false;
    if (c->droppingPes)
        return;
    if (c->queuedData + length > c->bufferSize) {
        // The driver's buffer overflows: lose whole units, never glue two together.
        c->droppingPes = true;
        BoxLog("demux %d: buffer of %zu bytes full, data of PID %d dropped", c->id, c->bufferSize, c->filter->pid());
        return;
    }
    // Past the total, a descriptor beyond its fair share loses data; one that reads keeps getting it.
    const size_t cost = length + kMessageCost;
    const size_t share = limits_.totalBytes / std::max<size_t>(1, connections_.size());
    if (totalQueued_ + cost > limits_.totalBytes && c->queuedData + cost > share) {
        c->droppingPes = true;
        if (!c->overTotal)
            BoxLog("demux %d: unread data of all descriptors at %zu bytes, data of PID %d dropped", c->id,
                   limits_.totalBytes, c->filter->pid());
        c->overTotal = true;
        return;
    }
    c->overTotal = false;
    c->queue.push_back({std::vector<uint8_t>(data, data + length), false});
    c->queuedData += length;
    // totalQueued_ adds kMessageCost per message while queuedData counts bytes only, so the two
    // are decreased by different amounts later.
    totalQueued_ += cost;
}

// A reader with too many unread answers is closed instead of being answered; otherwise an answer,
// if any, goes before the acknowledgement, which holds the magic followed by the result as a
// big-endian 32-bit number.
void DemuxServer::Answer(Connection* c, int32_t result, std::vector<uint8_t> answer)
{
    if (c->answers >= limits_.unreadAnswers) {
        BoxLog("demux %d: %zu answers unread, the reader is dropped", c->id, c->answers);
        Close(c->fd);  // c is gone
        return;
    }
    if (!answer.empty()) {
        c->queue.push_back({std::move(answer), true});
        c->answers++;
    }
    std::vector<uint8_t> ack(kDemuxAckSize);
    memcpy(ack.data(), kDemuxAckMagic, sizeof kDemuxAckMagic);
    PutBigEndian32(ack.data() + sizeof kDemuxAckMagic, uint32_t(result));
    c->queue.push_back({std::move(ack), true});
    c->answers++;
}

// Answers stay queued, so each request still gets its acknowledgement in order.
void DemuxServer::ClearData(Connection* c)
{
    for (auto it = c->queue.begin(); it != c->queue.end();) {
        if (it->answer) {
            ++it;
            continue;
        }
        // The min keeps the total from wrapping below zero.
        totalQueued_ -= std::min(totalQueued_, it->bytes.size() + kMessageCost);
        it = c->queue.erase(it);
    }
    c->queuedData = 0;
}

// The listener does not block, so accept4 fails once no connection is waiting, and that ends the
// loop.
void DemuxServer::Accept()
{
    while (true) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (connections_.size() >= limits_.connections) {
            BoxLog("demux: %zu descriptors open, one more refused", connections_.size());
            close(fd);
            continue;
        }
        // A small kernel send buffer keeps most unread data in the queue, where the limits can
        // count it and drop it.
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
        std::unique_ptr<Connection> c(new Connection);
        c->fd = fd;
        c->id = nextId_++;
        Connection* raw = c.get();
        // The raw pointer stays valid while the connection lives, and the connection owns the
        // filter that holds these callbacks.
        c->filter.reset(new DemuxFilter(
            [this, raw](const uint8_t* data, size_t length, bool first) { Enqueue(raw, data, length, first); },
            [raw](const char* what) { BoxLog("demux %d: PID %d: %s", raw->id, raw->filter->pid(), what); }));
        BoxLog("demux %d: opened", c->id);
        connections_[fd] = std::move(c);
    }
}

void DemuxServer::HandleRequest(Connection* c)
{
    // One byte more than a request: a longer sequenced-packet message is cut to this size, so its
    // length still differs from the request size.
    uint8_t message[kDemuxRequestSize + 1];
    const ssize_t length = recv(c->fd, message, sizeof message, 0);
    if (length < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // 0 means the reader closed its end; other errors close the connection too.
    if (length <= 0) {
        BoxLog("demux %d: closed", c->id);
        Close(c->fd);
        return;
    }
    std::vector<uint8_t> answer;
    int32_t result;
    if (size_t(length) != kDemuxRequestSize) {
        BoxLog("demux %d: malformed request of %zd bytes refused", c->id, length);
        result = -EINVAL;
    } else {
        DemuxRequest r;
        DecodeDemuxRequest(message, &r);
        result = Execute(c, r, &answer);
        // Whatever the old filter left unread is void once a new one, or none, is set.
        const bool filterChanged =
            r.op == kDemuxOpSetSectionFilter || r.op == kDemuxOpSetPesFilter || r.op == kDemuxOpStop;
        // Data is cleared only after a filter change succeeds, so a refused request leaves the old
        // filter's data to be read.
        if (result == 0 && filterChanged)
            ClearData(c);
    }
    Answer(c, result, std::move(answer));
}

int32_t DemuxServer::Execute(Connection* c, const DemuxRequest& r, std::vector<uint8_t>* answer)
{
    int32_t result = 0;
    switch (r.op) {
    case kDemuxOpSetBufferSize:
        // A buffer size of 0 or above limits_.queueBytes is refused and the size stays as it was.
        if (r.value == 0 || r.value > limits_.queueBytes)
            result = -EINVAL;
        else
            c->bufferSize = r.value;
        BoxLog("demux %d: buffer size %u%s", c->id, r.value, result ? " refused" : "");
        return result;
    case kDemuxOpSetSectionFilter:
        result = c->filter->SetSection(r, Clock::now());
        BoxLog("demux %d: section filter PID %u table 0x%02x/0x%02x timeout %u ms flags %u%s", c->id, r.pid,
               r.filter[0], r.mask[0], r.timeoutMs, r.flags, result ? " refused" : "");
        return result;
    case kDemuxOpSetPesFilter:
        result = c->filter->SetPes(int(r.pid));
        BoxLog("demux %d: PES filter PID %u%s", c->id, r.pid, result ? " refused" : "");
        return result;
    case kDemuxOpStop:
        c->filter->Stop();
        BoxLog("demux %d: stop", c->id);
        return 0;
    case kDemuxOpGetStc: {
        // Asked many times a second: not logged.
        uint64_t stc = 0;
        // Without a readStc hook the request is refused with -ENOTTY; otherwise the delivered
        // mux's counter is answered.
        result = hooks_.readStc ? hooks_.readStc(deliveredMux_, &stc) : -ENOTTY;
        if (result == 0) {
            answer->resize(kDemuxStcSize);
            EncodeDemuxStc(stc, answer->data());
        }
        return result;
    }
    default:
        BoxLog("demux %d: unknown request %u refused", c->id, r.op);
        return -EINVAL;
    }
}

// Sends from the front until the socket is full; a sequenced-packet socket takes each message
// whole or not at all, so a partial send is never kept track of.
void DemuxServer::Flush(Connection* c)
{
    while (!c->queue.empty()) {
        const Message& message = c->queue.front();
        const ssize_t sent = send(c->fd, message.bytes.data(), message.bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            BoxLog("demux %d: reader gone (%s)", c->id, strerror(errno));
            Close(c->fd);
            return;
        }
        if (message.answer) {
            c->answers--;
        } else {
            c->queuedData -= std::min(c->queuedData, message.bytes.size());
            totalQueued_ -= std::min(totalQueued_, message.bytes.size() + kMessageCost);
        }
        c->queue.pop_front();
    }
}

// Erasing destroys the Connection, so a caller must not use its pointer after this returns.
void DemuxServer::Close(int fd)
{
    auto found = connections_.find(fd);
    if (found != connections_.end())
        ClearData(found->second.get());
    close(fd);
    connections_.erase(fd);
}

void DemuxServer::ExpireFilters(Clock::time_point now)
{
    for (auto& entry : connections_) {
        Connection* c = entry.second.get();
        const int pid = c->filter->pid();
        if (c->filter->Expire(now)) {
            BoxLog("demux %d: section filter PID %d timed out", c->id, pid);
            // A timeout costs only kMessageCost in the total, and Flush later takes back 0 bytes
            // plus kMessageCost.
            c->queue.push_back({{}, false});  // an empty message: the read fails with ETIMEDOUT
            totalQueued_ += kMessageCost;
        }
    }
}

// For a deadline 250.4 ms away, the duration cast gives 250 and the +1 gives 251, so poll does not
// wake just before the deadline; a deadline already passed gives 0, and the wait never exceeds
// 1000 ms.
int DemuxServer::PollTimeoutMs(Clock::time_point now) const
{
    Clock::time_point next = Clock::time_point::max();
    for (const auto& entry : connections_)
        next = std::min(next, entry.second->filter->Deadline());
    if (next == Clock::time_point::max())
        return 1000;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
    return int(std::max<long long>(0, std::min<long long>(wait, 1000)));
}

// lock_ is released during poll so that the playout threads can feed filters; fds holds the
// listener at 0, the wake pipe at 1 and connections from 2 on.
void DemuxServer::Serve()
{
    while (!stopping_) {
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> guard(lock_);
            fds.push_back({listener_, POLLIN, 0});
            fds.push_back({wakeRead_, POLLIN, 0});
            for (const auto& entry : connections_)
                fds.push_back({entry.first, short(POLLIN | (entry.second->queue.empty() ? 0 : POLLOUT)), 0});
        }
        int timeout;
        {
            std::lock_guard<std::mutex> guard(lock_);
            timeout = PollTimeoutMs(Clock::now());
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        // Draining the pipe keeps the next poll from returning at once on old wake bytes.
        if (fds[1].revents & POLLIN) {
            uint8_t drain[64];
            while (read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        std::lock_guard<std::mutex> guard(lock_);
        if (fds[0].revents & POLLIN)
            Accept();
        for (size_t i = 2; i < fds.size(); i++) {
            // The fd is looked up again because the connection may have been closed since fds was
            // built.
            auto found = connections_.find(fds[i].fd);
            // A hang-up or an error also goes to HandleRequest, whose recv then fails or returns 0
            // and closes the connection.
            if (found != connections_.end() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                HandleRequest(found->second.get());
        }
        ExpireFilters(Clock::now());
        for (auto it = connections_.begin(); it != connections_.end();) {
            // The iterator moves on before Flush, because Flush may close c and erase its entry.
            Connection* c = (it++)->second.get();  // Flush may close and erase c
            Flush(c);
        }
    }
}
