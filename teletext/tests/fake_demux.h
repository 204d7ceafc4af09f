// A stand-in for the virtual receiver's demultiplexer socket: acknowledges every request,
// records it, and plays a list of 184-byte blocks once a PES filter is set.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeDemux {
public:
    FakeDemux(const std::string& socketPath, std::vector<std::vector<uint8_t>> blocks);
    ~FakeDemux();
    FakeDemux(const FakeDemux&) = delete;
    FakeDemux& operator=(const FakeDemux&) = delete;

    // Operation codes received so far, in order, and the PID of the last PES filter.
    std::vector<uint32_t> Requests();
    int LastPid();

private:
    void Serve();
    void HandleRequest(int connection, const uint8_t* message);
    int listenFd_;
    std::atomic<bool> stop_{false};
    std::vector<std::vector<uint8_t>> blocks_;
    std::mutex mutex_;
    std::vector<uint32_t> requests_;
    int lastPid_ = -1;
    size_t nextBlock_ = 0;
    bool playing_ = false;
    std::thread thread_;
};
