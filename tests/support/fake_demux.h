// A stand-in for the virtual receiver's demultiplexer socket: records every request with the
// connection it came on, serves one section per section filter from a table by PID (a PID
// without one times out at once), plays a list of 184-byte blocks after a PES filter, and
// fails requests on demand.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/demux.h"
#include "platform/demux_protocol.h"
#include "tests/support/test_root.h"

struct SeenRequest {
    int connection;
    DemuxRequest request;
};

class FakeDemux {
public:
    using Bytes = std::vector<uint8_t>;
    // Sections by PID; failing operations (kDemuxOp...) and PIDs whose section filter fails;
    // after `maxConnections` the device refuses to open.
    FakeDemux(const TestRoot& root, std::map<int, Bytes> sections, std::set<uint32_t> failingOps = {},
              std::set<int> failingFilterPids = {}, int maxConnections = 1000);
    ~FakeDemux();
    FakeDemux(const FakeDemux&) = delete;
    FakeDemux& operator=(const FakeDemux&) = delete;

    // Blocks sent, one a message, on the connection of each PES filter until a stop.
    void PlayOnPesFilter(std::vector<Bytes> blocks);
    std::vector<SeenRequest> Requests();

private:
    void Serve();
    void Accept();
    void Handle(int fd);
    void Answer(int fd, const DemuxRequest& request);
    void SendNextBlock();

    std::map<int, Bytes> sections_;
    std::set<uint32_t> failingOps_;
    std::set<int> failingFilterPids_;
    int maxConnections_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::vector<int> clients_;
    std::map<int, int> connectionOf_;
    int connections_ = 0;
    std::mutex mutex_;
    std::vector<SeenRequest> requests_;
    std::vector<Bytes> blocks_;
    size_t nextBlock_ = 0;
    int playingOn_ = -1;
};
