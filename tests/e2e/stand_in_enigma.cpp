// The misbehaving enigma: one thread accepts, one thread serves each connection; all of them
// end when the stand-in goes, through one wake-up pipe that every wait also watches.
#include "tests/e2e/stand_in_enigma.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kPidList[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n101 video\n102 audio\n150 vtxt\n";
const char kGarbagePage[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>garbage</body></html>\n";
const char kPageStart[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>\n<table>\n";
const char kTrickledRow[] = "<tr><td>Uptime:</td><td>still loading</td></tr>\n";
const int kTrickleMs = 50;

// Loops because send may take only part of the buffer; a return of 0 is treated as failure too.
bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

// Waits for `fd` to be readable: false when the stand-in is going first.
bool WaitReadable(int fd, int wake, int timeoutMs = -1)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // The wake pipe wins even when `fd` is readable too; a timeout or a poll error also gives
    // false.
    return poll(fds, 2, timeoutMs) > 0 && fds[1].revents == 0 && fds[0].revents != 0;
}

int ConnectTo(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    // A failed socket call leaves s at -1, which is returned as is.
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    return s;
}

}  // namespace

StandInEnigma::StandInEnigma(Behaviour behaviour, int port, int boxPort) : behaviour_(behaviour), boxPort_(boxPort)
{
    // Without the pipe nothing is started and listener_ stays -1, so listening() reports false.
    if (pipe(wake_) != 0)
        return;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
        close(listener_);
        listener_ = -1;
        return;
    }
    acceptor_ = std::thread([this] { Accept(); });
}

StandInEnigma::~StandInEnigma()
{
    const char stop = 0;
    // The byte is never read, so the pipe stays readable and every current and later poll on
    // wake_[0] returns at once; one write stops all threads.
    if (wake_[1] >= 0 && write(wake_[1], &stop, 1) != 1)
        perror("StandInEnigma");
    // The acceptor is joined first because it is the only thread that appends to handlers_.
    if (acceptor_.joinable())
        acceptor_.join();
    for (std::thread& handler : handlers_)
        handler.join();
    if (listener_ >= 0)
        close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void StandInEnigma::Accept()
{
    // Ends when the wake pipe fires or poll fails; a failed accept is skipped and waiting goes on.
    while (WaitReadable(listener_, wake_[0])) {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        connections_++;
        // Each handler owns its client socket and closes it when Serve returns for any reason.
        handlers_.emplace_back([this, client] {
            Serve(client);
            close(client);
        });
    }
}

void StandInEnigma::Serve(int client)
{
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the HTTP headers; a request body, if any, is not
    // awaited.
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (!WaitReadable(client, wake_[0]))
            return;
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, size_t(got));
    }
    // The leading space matches the path right after the method, so "/cgi-bin/status" elsewhere in
    // the headers does not count.
    const bool status = request.find(" /cgi-bin/status") != std::string::npos;
    if (status)
        statusRequests_++;
    if (behaviour_ == kSilent) {
        // Holds the connection open until the client gives up or the stand-in goes.
        while (WaitReadable(client, wake_[0]) && recv(client, buffer, sizeof buffer, 0) > 0) {
        }
    } else if (behaviour_ != kForward) {
        // Trickling pauses kTrickleMs between rows; flooding passes 0, so its poll never waits.
        if (status)
            Endless(client, behaviour_ == kTricklingStatus ? kTrickleMs : 0);
        else
            SendAll(client, kPidList, sizeof kPidList - 1);
    } else if (status && garbage_.exchange(0) == 1) {
        // exchange(0) consumes the flag set by GarbageOnce atomically, so exactly one status
        // request gets the garbage page and later ones are forwarded.
        SendAll(client, kGarbagePage, sizeof kGarbagePage - 1);
    } else {
        Forward(client, request);
    }
}

// A page that never ends: trickling (a row now and then, so the size limit is never what
// ends it) or flooding.
void StandInEnigma::Endless(int client, int pauseMs)
{
    if (!SendAll(client, kPageStart, sizeof kPageStart - 1))
        return;
    pollfd wake = {wake_[0], POLLIN, 0};
    // poll returns 0 only on timeout; once the wake pipe is readable the loop ends, as it does
    // when the client stops taking data.
    while (poll(&wake, 1, pauseMs) == 0) {
        if (!SendAll(client, kTrickledRow, sizeof kTrickledRow - 1))
            return;
    }
}

void StandInEnigma::Forward(int client, const std::string& request)
{
    const int upstream = ConnectTo(boxPort_);
    if (upstream < 0)
        return;
    if (SendAll(upstream, request.data(), request.size())) {
        char buffer[4096];
        while (true) {
            // Copies bytes both ways until either side closes or errs, or the wake pipe fires.
            pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 3, -1) <= 0 || fds[2].revents != 0)
                break;
            // When the client has any event it is read first; a hang-up there gives recv 0 and
            // ends the relay.
            const int from = fds[0].revents != 0 ? client : upstream;
            const ssize_t got = recv(from, buffer, sizeof buffer, 0);
            if (got <= 0 || !SendAll(from == client ? upstream : client, buffer, size_t(got)))
                break;
        }
    }
    close(upstream);
}
