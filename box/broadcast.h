// Puts the multiplexes on air: one thread per transport stream file, paced in real time and
// looped with time running on, handing every packet to a sink and every clock reference of
// the file's pacing clock, with the time it was due, to another.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Broadcast {
public:
    using PacketSink = std::function<void(int mux, const uint8_t* packet)>;
    using RestartSink = std::function<void(int mux)>;
    // A PCR's base, or a PTS in a file without PCR, in 90 kHz.
    using ReferenceSink = std::function<void(int mux, uint64_t reference, std::chrono::steady_clock::time_point dueAt)>;

    Broadcast(PacketSink onPacket, RestartSink onRestart, ReferenceSink onReference, uint64_t fallbackBitRate);
    ~Broadcast();
    Broadcast(const Broadcast&) = delete;
    Broadcast& operator=(const Broadcast&) = delete;

    void Start(const std::vector<std::string>& files);
    void Stop();

private:
    void Play(int mux, std::string path);
    bool SleepUntil(std::chrono::steady_clock::time_point when);

    PacketSink onPacket_;
    RestartSink onRestart_;
    ReferenceSink onReference_;
    uint64_t fallbackBitRate_;
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
};
