// enigma's web interface as a misbehaving peer, for end-to-end tests: a small HTTP server on
// its own port that accepts and never answers, or never ends its status page (slowly or as fast
// as it can), or passes every
// request on to the virtual receiver and puts a garbage status page in between on demand.
#pragma once
#include <atomic>
#include <string>
#include <thread>
#include <vector>

class StandInEnigma {
public:
    enum Behaviour {
        kSilent,           // accepts, reads the request, never answers
        kTricklingStatus,  // answers the PID list; the status page trickles on without end
        kFloodingStatus,   // answers the PID list; the status page pours out without end
        kForward,          // passes requests on to boxPort; garbage status pages on demand
    };
    StandInEnigma(Behaviour behaviour, int port, int boxPort = 0);
    ~StandInEnigma();
    StandInEnigma(const StandInEnigma&) = delete;
    StandInEnigma& operator=(const StandInEnigma&) = delete;

    bool listening() const { return listener_ >= 0; }
    int connections() const { return connections_; }
    int statusRequests() const { return statusRequests_; }
    // The next status request is answered with a page that shows no service.
    void GarbageOnce() { garbage_ = 1; }

private:
    void Accept();
    void Serve(int client);
    void Forward(int client, const std::string& request);
    void Endless(int client, int pauseMs);

    Behaviour behaviour_;
    int boxPort_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> statusRequests_{0};
    std::atomic<int> garbage_{0};
    std::thread acceptor_;
    std::vector<std::thread> handlers_;  // touched by the acceptor only, joined after it
};
