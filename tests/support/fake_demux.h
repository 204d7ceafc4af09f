// A stand-in for the virtual receiver's demultiplexer socket: records every request with the
// connection it came on, serves one section per section filter from a table by PID, the first
// its filter accepts (a PID without one times out at once, a silent one never answers), plays
// a list of 184-byte blocks after a PES filter, and fails requests on demand.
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

    // One more section on a PID that has one already (programs sending their PMTs on one PID):
    // a filter gets the first section its filter and mask accept.
    void AddSection(int pid, Bytes section);
    // Section filters on these PIDs get no answer at all, not even a time-out: a table nobody
    // sends, on a driver whose time-out the reader does not wait for.
    void KeepSilentOn(std::set<int> pids);
    // Blocks sent, one a message, on the connection of each PES filter until a stop.
    void PlayOnPesFilter(std::vector<Bytes> blocks);
    std::vector<SeenRequest> Requests();

private:
    void Serve();
    void Accept();
    void Handle(int fd);
    void Answer(int fd, const DemuxRequest& request);
    void SendNextBlock();

    std::multimap<int, Bytes> sections_;
    std::set<uint32_t> failingOps_;
    std::set<int> failingFilterPids_;
    std::set<int> silentPids_;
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
