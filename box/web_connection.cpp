// One connection of the receiver's web server, read and written against deadlines.
#include "box/web_connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "box/box_log.h"

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(left);
}

// Waits until the socket is ready for `events` or the deadline passes.
bool WaitReady(int sock, short events, Clock::time_point deadline)
{
    while (true) {
        pollfd p = {sock, events, 0};
        const int ready = poll(&p, 1, MillisecondsUntil(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// The peer's (remote) or our own end of the connection.
void Endpoint(int sock, bool remote, std::string& ip, int& port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (remote)
        getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length);
    else
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    char text[INET_ADDRSTRLEN] = "";
    port = 0;
    if (address.ss_family == AF_INET) {
        const sockaddr_in& in = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    }
    ip = text;
}

// The socket as httplib reads and writes it: the whole request within one deadline, the whole
// answer within another that starts with its first byte.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, int seconds) : sock_(sock), seconds_(seconds)
    {
        readDeadline_ = Clock::now() + std::chrono::seconds(seconds);
    }

    bool timedOut() const { return timedOut_; }
    bool wrote() const { return writeStarted_; }

    bool is_readable() const override { return WaitReady(sock_, POLLIN, readDeadline_); }
    bool is_writable() const override { return !timedOut_ && WaitReady(sock_, POLLOUT, WriteDeadline()); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (timedOut_ || !WaitReady(sock_, POLLIN, readDeadline_)) {
            timedOut_ = true;
            return -1;
        }
        return recv(sock_, ptr, size, 0);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (timedOut_)
            return ssize_t(size);  // the request came too late: its answer is replaced by 408
        if (!writeStarted_) {
            writeStarted_ = true;
            writeDeadline_ = Clock::now() + std::chrono::seconds(seconds_);
        }
        if (!WaitReady(sock_, POLLOUT, writeDeadline_))
            return -1;
        return send(sock_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Endpoint(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Endpoint(sock_, false, ip, port); }

    socket_t socket() const override { return sock_; }

private:
    Clock::time_point WriteDeadline() const
    {
        return writeStarted_ ? writeDeadline_ : Clock::now() + std::chrono::seconds(seconds_);
    }

    const int sock_;
    const int seconds_;
    Clock::time_point readDeadline_;
    Clock::time_point writeDeadline_;
    bool writeStarted_ = false;
    bool timedOut_ = false;
};

// A short answer written straight to the socket, for connections httplib never sees.
void Answer(int sock, int status, const char* reason, const std::string& text)
{
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                               "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
                               "\r\nConnection: close\r\n\r\n" + text;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
    for (size_t sent = 0; sent < answer.size() && WaitReady(sock, POLLOUT, deadline);) {
        const ssize_t n = send(sock, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
}

// Closes after the answer; what the client still sends is read away for a moment first, so
// that the close does not reset the connection before the client has read the answer.
void CloseGently(int sock)
{
    shutdown(sock, SHUT_WR);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(500);
    char scrap[4096];
    for (size_t drained = 0; drained < 256 * 1024 && WaitReady(sock, POLLIN, deadline);) {
        const ssize_t n = recv(sock, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n <= 0)
            break;
        drained += size_t(n);
    }
    close(sock);
}

}  // namespace

LimitedServer::LimitedServer(const WebLimits& limits) : limits_(limits)
{
    set_payload_max_length(limits.bodyBytes);
    // Threads for every admitted connection and two more, which turn away the surplus at once.
    const size_t threads = size_t(limits.connections) + 2;
    new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
}

bool LimitedServer::Admit(int sock)
{
    bool full;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (dropping_ || open_.size() >= size_t(limits_.connections))
            return false;
        open_.insert(sock);
        full = open_.size() == size_t(limits_.connections);
    }
    // Told once each time the last place is taken, so that whoever watches knows the next is refused.
    if (full)
        BoxLog("http: all %d connections in use", limits_.connections);
    return true;
}

void LimitedServer::Release(int sock)
{
    std::lock_guard<std::mutex> guard(lock_);
    open_.erase(sock);
}

void LimitedServer::DropConnections()
{
    std::lock_guard<std::mutex> guard(lock_);
    dropping_ = true;
    for (int sock : open_)
        shutdown(sock, SHUT_RDWR);
}

bool LimitedServer::process_and_close_socket(socket_t sock)
{
    if (!Admit(sock)) {
        BoxLog("http: %d connections open, one more refused", limits_.connections);
        Answer(sock, 503, "Service Unavailable",
               "too many connections (at most " + std::to_string(limits_.connections) + "), try again\n");
        CloseGently(sock);
        return false;
    }
    DeadlineStream stream(sock, limits_.requestSeconds);
    bool closed = false;
    const bool served = process_request(stream, true, closed, [](httplib::Request&) {});
    if (stream.timedOut() && !stream.wrote()) {
        BoxLog("http: request not received within %d s, connection closed", limits_.requestSeconds);
        Answer(sock, 408, "Request Timeout",
               "the request did not arrive within " + std::to_string(limits_.requestSeconds) + " s\n");
    }
    Release(sock);
    CloseGently(sock);
    return served;
}
