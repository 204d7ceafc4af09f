// The demultiplexer of the virtual receiver: a SOCK_SEQPACKET server where every connection
// is one open descriptor with its own filter, fed with the packets of the multiplex that the
// viewer watches (platform/demux_protocol.h).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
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
    size_t connections = 64;         // open descriptors; one more is closed at once
    size_t queueBytes = 4 << 20;     // the largest buffer a descriptor may ask for
    size_t totalBytes = 32 << 20;    // unread data of all descriptors together
    size_t unreadAnswers = 64;       // a reader with more unread answers is dropped
};

class DemuxServer {
public:
    explicit DemuxServer(const DemuxLimits& limits = DemuxLimits());
    ~DemuxServer();
    DemuxServer(const DemuxServer&) = delete;
    DemuxServer& operator=(const DemuxServer&) = delete;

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
    void Flush(Connection* c);
    void Enqueue(Connection* c, const uint8_t* data, size_t length, bool first);
    // Queues an acknowledgement, or drops a reader that leaves too many of them unread.
    void Answer(Connection* c, std::vector<uint8_t> answer);
    void ClearData(Connection* c);
    void ExpireFilters(Clock::time_point now);
    int PollTimeoutMs(Clock::time_point now) const;
    void Close(int fd);
    void Wake();

    const DemuxLimits limits_;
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
