// The connections of the receiver's web server: a request must arrive whole within a deadline
// and its answer leave within another, and only so many are served at once, so that slow or
// idle clients cannot hold the web interface.
#pragma once
#include <cstddef>
#include <mutex>
#include <set>

#include <httplib.h>

struct WebLimits {
    size_t bodyBytes = 64 * 1024;  // a request body beyond this is refused with 413
    int requestSeconds = 10;       // to send the whole request, and again to take the answer
    int connections = 32;          // served at once; one more is refused with 503
};

class LimitedServer : public httplib::Server {
public:
    explicit LimitedServer(const WebLimits& limits);
    // Cuts every open connection, so that stopping never waits for a slow client.
    void DropConnections();

private:
    bool process_and_close_socket(socket_t sock) override;
    bool Admit(int sock);
    void Release(int sock);

    const WebLimits limits_;
    std::mutex lock_;
    std::set<int> open_;
    bool dropping_ = false;
};
