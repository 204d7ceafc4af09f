// The fake demultiplexer's server loop, on a SOCK_SEQPACKET UNIX socket.
#include "teletext/tests/fake_demux.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/demux_protocol.h"

// A leftover socket file is unlinked first, because bind fails on an existing path. The zeroed
// address and the size - 1 copy keep sun_path terminated. If bind or listen fails, the socket is
// closed, listenFd_ becomes -1 and no thread starts.
FakeDemux::FakeDemux(const std::string& socketPath, std::vector<std::vector<uint8_t>> blocks)
    : blocks_(std::move(blocks))
{
    listenFd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    unlink(socketPath.c_str());
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 4) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return;
    }
    thread_ = std::thread([this] { Serve(); });
}

FakeDemux::~FakeDemux()
{
    // Serve checks stop_ once per round, so the join waits at most one poll, which is up to 20 ms.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        close(listenFd_);
}

std::vector<uint32_t> FakeDemux::Requests()
{
    // Returns a copy taken under the mutex, because the server thread appends to the list.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int FakeDemux::LastPid()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastPid_;
}

// A PES filter request records its PID and restarts playback from the first block, while a stop
// request pauses playback. Every request, whatever its op, gets the same ack: the magic followed
// by 0 as a big-endian 32-bit value.
void FakeDemux::HandleRequest(int connection, const uint8_t* message)
{
    DemuxRequest request;
    DecodeDemuxRequest(message, &request);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request.op);
        if (request.op == kDemuxOpSetPesFilter) {
            lastPid_ = int(request.pid);
            playing_ = true;
            nextBlock_ = 0;
        } else if (request.op == kDemuxOpStop) {
            playing_ = false;
        }
    }
    uint8_t ack[kDemuxAckSize];
    memcpy(ack, kDemuxAckMagic, sizeof kDemuxAckMagic);
    PutBigEndian32(ack + sizeof kDemuxAckMagic, 0);
    send(connection, ack, sizeof ack, MSG_NOSIGNAL);
}

void FakeDemux::Serve()
{
    std::vector<int> connections;
    // Each round polls the listening socket and every connection. While blocks remain to play, the
    // poll does not wait, so one block goes out per round; otherwise it waits up to 20 ms.
    while (!stop_) {
        std::vector<pollfd> fds = {{listenFd_, POLLIN, 0}};
        for (int connection : connections)
            fds.push_back({connection, POLLIN, 0});
        bool sending;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sending = playing_ && nextBlock_ < blocks_.size();
        }
        poll(fds.data(), fds.size(), sending ? 0 : 20);
        if (fds[0].revents & POLLIN) {
            const int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                connections.push_back(connection);
        }
        for (size_t i = 1; i < fds.size(); i++) {
            if (!(fds[i].revents & POLLIN))
                continue;
            uint8_t message[kDemuxRequestSize + 16];
            // The buffer is larger than a request, so a longer message shows up as a wrong length
            // and is ignored. Only messages of exactly kDemuxRequestSize bytes are handled.
            const ssize_t length = recv(fds[i].fd, message, sizeof message, MSG_DONTWAIT);
            if (length == ssize_t(kDemuxRequestSize))
                HandleRequest(fds[i].fd, message);
        }
        // Blocks go only to the newest connection.
        if (sending && !connections.empty()) {
            std::vector<uint8_t> block;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                block = blocks_[nextBlock_++];
            }
            send(connections.back(), block.data(), block.size(), MSG_NOSIGNAL);
        }
    }
    for (int connection : connections)
        close(connection);
}
