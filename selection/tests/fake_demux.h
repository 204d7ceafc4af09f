// A demultiplexer for scan tests: serves hand-made sections on the virtual receiver's socket,
// records every request with the connection it came on, and fails requests on demand.
// A filter on a PID without a section times out at once.
#pragma once
#include <algorithm>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/demux.h"
#include "platform/demux_protocol.h"
#include "selection/tests/section_builder.h"
#include "tests/support/test_root.h"

// `connection` numbers the accepted connections from 1 in the order they arrived. It lets a test
// tell whether requests came on one connection or several.
struct SeenRequest {
    int connection;
    DemuxRequest request;
};

// A single server thread owns the sockets and all other state after construction. Only
// `requests_`, which tests read from their own thread, is guarded by `mutex_`.
class FakeDemux {
public:
    // Sections by PID; failing operations (kDemuxOp...) and PIDs whose section filter fails;
    // after `maxConnections` the device refuses to open.
    FakeDemux(const TestRoot& root, std::map<int, Bytes> sections, std::set<uint32_t> failingOps = {},
              std::set<int> failingFilterPids = {}, int maxConnections = 1000)
        : sections_(std::move(sections)), failingOps_(std::move(failingOps)),
          failingFilterPids_(std::move(failingFilterPids)), maxConnections_(maxConnections)
    {
        // The device path lies under this directory, so it must exist before bind.
        root.MakeDirs("/dev/dvb/card0");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", root.Path(TEZO_DEMUX_PATH).c_str());
        // SOCK_SEQPACKET keeps message boundaries. Each request arrives whole in one recv, and an
        // empty send reaches the client as a zero-length packet.
        listener_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        // The server thread polls the read end of this pipe. A byte written to it by the
        // destructor ends the loop.
        if (pipe(wake_) != 0)
            wake_[0] = wake_[1] = -1;
        // The thread starts last, after every member it reads is set.
        thread_ = std::thread([this] { Serve(); });
    }

    // The thread is joined before any descriptor is closed, so it never polls a closed one.
    ~FakeDemux()
    {
        const char stop = 0;
        if (write(wake_[1], &stop, 1) != 1)
            perror("FakeDemux");
        thread_.join();
        for (int fd : clients_)
            close(fd);
        if (listener_ >= 0)
            close(listener_);
        close(wake_[0]);
        close(wake_[1]);
    }

    // A copy is taken under the lock because the server thread may append at the same time.
    std::vector<SeenRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void Serve()
    {
        while (true) {
            // The poll list is rebuilt on each pass because Accept and Handle change `listener_`
            // and `clients_`. Index 0 is always the wake pipe.
            std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}};
            if (listener_ >= 0)
                fds.push_back({listener_, POLLIN, 0});
            for (int fd : clients_)
                fds.push_back({fd, POLLIN, 0});
            // A failed poll, for example one interrupted by a signal, is simply retried.
            if (poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents != 0)
                return;
            for (size_t i = 1; i < fds.size(); i++) {
                if (fds[i].revents == 0)
                    continue;
                if (fds[i].fd == listener_)
                    Accept();
                else
                    Handle(fds[i].fd);
            }
        }
    }

    // Numbers each new client. Once the count reaches `maxConnections_`, the listener is closed so
    // later opens of the device are refused; with 1, only the first open succeeds.
    void Accept()
    {
        const int client = accept(listener_, nullptr, nullptr);
        if (client >= 0) {
            clients_.push_back(client);
            connectionOf_[client] = ++connections_;
        }
        if (connections_ >= maxConnections_) {
            close(listener_);
            listener_ = -1;
        }
    }

    void Handle(int fd)
    {
        uint8_t message[kDemuxRequestSize];
        const ssize_t length = recv(fd, message, sizeof message, 0);
        // A short or empty read, including the peer closing, drops the client. Serve works on its
        // own copy of the poll list, so erasing here is harmless to it.
        if (length != ssize_t(sizeof message)) {
            clients_.erase(std::find(clients_.begin(), clients_.end(), fd));
            close(fd);
            return;
        }
        DemuxRequest request;
        DecodeDemuxRequest(message, &request);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The request is recorded before the failure check, so refused requests are listed
            // too.
            requests_.push_back({connectionOf_[fd], request});
        }
        const bool fails = failingOps_.count(request.op) != 0 ||
                           (request.op == kDemuxOpSetSectionFilter && failingFilterPids_.count(int(request.pid)) != 0);
        // The reply is the magic followed by a big-endian 32-bit status, 0 on success and
        // uint32_t(-22) on a planned failure.
        uint8_t ack[kDemuxAckSize];
        std::copy(kDemuxAckMagic, kDemuxAckMagic + sizeof kDemuxAckMagic, ack);
        PutBigEndian32(ack + sizeof kDemuxAckMagic, fails ? uint32_t(-22) : 0);
        send(fd, ack, sizeof ack, MSG_NOSIGNAL);
        // Only a section filter that succeeded gets data after its ack.
        if (fails || request.op != kDemuxOpSetSectionFilter)
            return;
        const auto section = sections_.find(int(request.pid));
        // The section goes out only if its first byte, the table id of an MPEG section, equals the
        // filter's first byte. Otherwise a zero-length packet ends the wait at once.
        if (section != sections_.end() && !section->second.empty() && section->second[0] == request.filter[0])
            send(fd, section->second.data(), section->second.size(), MSG_NOSIGNAL);
        else
            send(fd, "", 0, MSG_NOSIGNAL);
    }

    std::map<int, Bytes> sections_;
    std::set<uint32_t> failingOps_;
    std::set<int> failingFilterPids_;
    int maxConnections_;
    int listener_ = -1;
    int wake_[2];
    std::thread thread_;
    std::vector<int> clients_;
    // Keyed by descriptor. A descriptor reused after a close gets the new connection's number when
    // it is accepted.
    std::map<int, int> connectionOf_;
    int connections_ = 0;
    std::mutex mutex_;
    std::vector<SeenRequest> requests_;
};
