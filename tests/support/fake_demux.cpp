// The fake demultiplexer's server loop on a SOCK_SEQPACKET UNIX socket, woken through a pipe
// to stop.
#include "tests/support/fake_demux.h"

#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/demux_protocol.h"

namespace {

// As the driver filters: byte 0 of the filter is the table id, the bytes after it skip the
// section's two length bytes.
bool Accepts(const DemuxRequest& request, const std::vector<uint8_t>& section)
{
    // Byte k of the filter is compared with section byte 0 for k = 0 and with section byte k + 2
    // otherwise, so filter byte 1 meets section byte 3; only bits set in the mask count, and a
    // masked position beyond the section's end rejects it.
    for (size_t k = 0; k < 16; k++) {
        const size_t at = k == 0 ? 0 : k + 2;
        if (request.mask[k] != 0 &&
            (at >= section.size() || ((section[at] ^ request.filter[k]) & request.mask[k]) != 0))
            return false;
    }
    // An empty section never matches, whatever the mask.
    return !section.empty();
}

}  // namespace

// The sections are copied into a multimap so that AddSection can later put more than one section
// on a PID.
FakeDemux::FakeDemux(const TestRoot& root, std::map<int, Bytes> sections, std::set<uint32_t> failingOps,
                     std::set<int> failingFilterPids, int maxConnections)
    : sections_(sections.begin(), sections.end()),
      failingOps_(std::move(failingOps)),
      failingFilterPids_(std::move(failingFilterPids)),
      maxConnections_(maxConnections)
{
    // The socket node is bound inside this folder, so it must exist first.
    root.MakeDirs("/dev/dvb/card0");
    const std::string path = root.Path(TEZO_DEMUX_PATH);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // A socket file left at the path would make bind fail, so it is removed first.
    unlink(path.c_str());
    listener_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0)
        perror("FakeDemux");
    // Serve polls the read end of this pipe and returns once it becomes readable; the destructor
    // writes to it.
    if (pipe(wake_) != 0)
        perror("FakeDemux");
    // The thread starts only after every descriptor is set, because Serve reads listener_ and
    // wake_ without the lock.
    thread_ = std::thread([this] { Serve(); });
}

// The wake byte must go out before join, or Serve would block in poll forever; descriptors are
// closed only after join, when the serving thread no longer uses them.
FakeDemux::~FakeDemux()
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

// Sections with an equal PID keep their insertion order in the multimap, so Answer tries the
// earliest added first.
void FakeDemux::AddSection(int pid, Bytes section)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sections_.emplace(pid, std::move(section));
}

// Replaces the whole silent set rather than adding to it.
void FakeDemux::KeepSilentOn(std::set<int> pids)
{
    std::lock_guard<std::mutex> lock(mutex_);
    silentPids_ = std::move(pids);
}

// The play position is not reset here; Answer sets it back to 0 on each PES filter or stop.
void FakeDemux::PlayOnPesFilter(std::vector<Bytes> blocks)
{
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_ = std::move(blocks);
}

// Returns a copy taken under the lock, since the serving thread appends to requests_.
std::vector<SeenRequest> FakeDemux::Requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void FakeDemux::Serve()
{
    // The poll set is rebuilt on every turn because Accept and Handle change the listener and the
    // client list.
    while (true) {
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}};
        if (listener_ >= 0)
            fds.push_back({listener_, POLLIN, 0});
        for (int fd : clients_)
            fds.push_back({fd, POLLIN, 0});
        bool playing;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Playback is due while a connection holds a PES filter and blocks remain; the flag is
            // read under the lock because the test thread can replace blocks_.
            playing = playingOn_ >= 0 && nextBlock_ < blocks_.size();
        }
        // While playing, the timeout is 0, so one block goes out per turn even without requests;
        // otherwise poll waits for a connection, a request or the wake byte. A failed poll just
        // starts the turn again.
        if (poll(fds.data(), fds.size(), playing ? 0 : -1) < 0)
            continue;
        // The wake pipe is checked before any client, so a stop ends the loop even with requests
        // still pending.
        if (fds[0].revents != 0)
            return;
        for (size_t i = 1; i < fds.size(); i++) {
            if (fds[i].revents == 0)
                continue;
            // A hang-up also sets revents; Handle then reads 0 bytes and drops that client.
            if (fds[i].fd == listener_)
                Accept();
            else
                Handle(fds[i].fd);
        }
        if (playing)
            SendNextBlock();
    }
}

// Connections are numbered from 1 in accept order, and that number is what Requests reports for
// each request.
void FakeDemux::Accept()
{
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) {
        clients_.push_back(client);
        connectionOf_[client] = ++connections_;
    }
    // Once the count reaches the limit the listener is closed, so later opens are refused; with
    // maxConnections 2, the second accept closes it.
    if (connections_ >= maxConnections_) {
        close(listener_);
        listener_ = -1;
    }
}

// SOCK_SEQPACKET keeps message boundaries, so each recv yields one request.
void FakeDemux::Handle(int fd)
{
    uint8_t message[kDemuxRequestSize];
    const ssize_t length = recv(fd, message, sizeof message, 0);
    // A read of any size but a full request, including 0 at hang-up or -1 on error, ends the
    // client.
    if (length != ssize_t(sizeof message)) {
        clients_.erase(std::find(clients_.begin(), clients_.end(), fd));
        std::lock_guard<std::mutex> lock(mutex_);
        // Playback stops if this connection was the player, so SendNextBlock never writes to the
        // closed descriptor.
        if (playingOn_ == fd)
            playingOn_ = -1;
        close(fd);
        return;
    }
    DemuxRequest request;
    DecodeDemuxRequest(message, &request);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The request is recorded before it is answered, so failing and silent requests are seen
        // as well.
        requests_.push_back({connectionOf_[fd], request});
    }
    Answer(fd, request);
}

// The acknowledgement, then the section of a section filter or the start of a PES stream.
void FakeDemux::Answer(int fd, const DemuxRequest& request)
{
    const bool fails = failingOps_.count(request.op) != 0 ||
                       (request.op == kDemuxOpSetSectionFilter && failingFilterPids_.count(int(request.pid)) != 0);
    uint8_t ack[kDemuxAckSize];
    std::copy(kDemuxAckMagic, kDemuxAckMagic + sizeof kDemuxAckMagic, ack);
    // The status is 0, or -22 (-EINVAL on Linux) written as an unsigned big-endian word.
    PutBigEndian32(ack + sizeof kDemuxAckMagic, fails ? uint32_t(-22) : 0);
    send(fd, ack, sizeof ack, MSG_NOSIGNAL);
    // A failed request gets only its acknowledgement and leaves the playback state untouched.
    if (fails)
        return;
    // A PES filter makes this connection the player from block 0. A stop ends playback whichever
    // connection sent it.
    if (request.op == kDemuxOpSetPesFilter || request.op == kDemuxOpStop) {
        std::lock_guard<std::mutex> lock(mutex_);
        playingOn_ = request.op == kDemuxOpSetPesFilter ? fd : -1;
        nextBlock_ = 0;
    }
    if (request.op != kDemuxOpSetSectionFilter)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A silent PID gets its acknowledgement but no section at all.
        if (silentPids_.count(int(request.pid)) != 0)
            return;
    }
    Bytes answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto pidSections = sections_.equal_range(int(request.pid));
        // The loop stops at the first section in insertion order that the filter accepts.
        for (auto section = pidSections.first; section != pidSections.second && answer.empty(); ++section)
            if (Accepts(request, section->second))
                answer = section->second;
    }
    // When no section on the PID matches, this sends an empty message, the case the header
    // describes as timing out at once.
    send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
}

void FakeDemux::SendNextBlock()
{
    int fd;
    Bytes block;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // These are checked again under the lock, since a stop or hang-up handled in this turn may
        // have ended playback after Serve's check.
        if (playingOn_ < 0 || nextBlock_ >= blocks_.size())
            return;
        fd = playingOn_;
        // The block is copied out so that send runs without holding the lock.
        block = blocks_[nextBlock_++];
    }
    send(fd, block.data(), block.size(), MSG_NOSIGNAL);
}
