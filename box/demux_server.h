// The demultiplexer of the virtual receiver: a SOCK_SEQPACKET server where every connection
// is one open descriptor with its own filter, fed with the packets of the multiplex that the
// viewer watches (platform/demux_protocol.h).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "box/demux_filter.h"

// What the demux server holds for readers that do not read. A descriptor's own data is bounded
// by the buffer size it asked for, as the driver's is.
struct DemuxLimits {
    size_t connections = 64;       // open descriptors; one more is closed at once
    size_t queueBytes = 4 << 20;   // the largest buffer a descriptor may ask for
    size_t totalBytes = 32 << 20;  // unread data of all descriptors together
    size_t unreadAnswers = 64;     // a reader with more unread answers is dropped
};

// What the demux asks of the rest of the box, each optional: the system time counter of a
// multiplex (0, or a negative errno; without it the request is unknown, -ENOTTY), and the
// PTS of each PES packet that starts on a tapped PID.
struct DemuxClockHooks {
    std::function<int(int mux, uint64_t* stc)> readStc;
    std::function<void(int mux, int pid, uint64_t pts)> onTappedPts;
};

class DemuxServer {
public:
    explicit DemuxServer(const DemuxLimits& limits = DemuxLimits());
    ~DemuxServer();
    DemuxServer(const DemuxServer&) = delete;
    DemuxServer& operator=(const DemuxServer&) = delete;

    // Before Start.
    void SetClockHooks(DemuxClockHooks hooks) { hooks_ = std::move(hooks); }
    // Binds the socket (replacing a stale one) and starts serving: 0, or -1 with errno.
    int Start(const std::string& socketPath);
    void Stop();

    // A packet of multiplex `mux`, as it goes on air.
    void OnPacket(int mux, const uint8_t* packet);
    // The viewer now watches multiplex `mux`; filters start over on its packets.
    void SetDeliveredMux(int mux);
    // Multiplex `mux` started its file again: counters and partial units are void.
    void OnRestart(int mux);

private:
    struct Connection;
    void Serve();
    void Accept();
    void HandleRequest(Connection* c);
    // Carries out a well-formed request: 0 or a negative errno; an answer goes to *answer.
    int32_t Execute(Connection* c, const DemuxRequest& r, std::vector<uint8_t>* answer);
    void Flush(Connection* c);
    void Enqueue(Connection* c, const uint8_t* data, size_t length, bool first);
    // Queues the answer's data message, when there is one, and the acknowledgement right
    // after it, or drops a reader that leaves too many acknowledgements unread.
    void Answer(Connection* c, int32_t result, std::vector<uint8_t> answer);
    void ClearData(Connection* c);
    void ExpireFilters(Clock::time_point now);
    int PollTimeoutMs(Clock::time_point now) const;
    void Close(int fd);
    void Wake();

    const DemuxLimits limits_;
    DemuxClockHooks hooks_;
    size_t totalQueued_ = 0;  // unread data of all descriptors, with the cost of each message
    std::string path_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex lock_;  // connections and the delivered multiplex
    std::map<int, std::unique_ptr<Connection>> connections_;
    int deliveredMux_ = 0;
    int nextId_ = 1;
};
