// The virtual receiver against clients and files that would hold it: slow or greedy web
// clients, demux readers that do not read, files that cannot be paced or are no files, and
// recordings whose tables never arrive whole. Small limits are set on the command line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include "box/tests/running_box.h"
#include "platform/demux.h"
#include "platform/demux_protocol.h"
#include "ts/ts_packet.h"

namespace {

// A TCP connection to the box's web port that sends what the test says, when it says.
class RawClient {
public:
    explicit RawClient(int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        timeval timeout = {30, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(fd_); }
    bool Send(const std::string& text) { return connected_ && send(fd_, text.data(), text.size(), MSG_NOSIGNAL) > 0; }
    // Nothing has come back yet.
    bool Silent()
    {
        char byte;
        return recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN;
    }
    // The answer up to the close (or 30 s).
    std::string Answer()
    {
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, size_t(n));
        return answer;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string StatusLine(const std::string& answer)
{
    return answer.substr(0, answer.find("\r\n"));
}

TEST(BoxLimits, SlowGreedyAndSurplusWebClientsAreAnsweredAndCostNothing)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TestRoot root;
    RunningBox box(root, {french},
                   {"--http-connections", "3", "--http-request-seconds", "8", "--http-body-limit", "1024"});
    ASSERT_TRUE(box.started()) << box.Log();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(box.port()) + "\r\n";

    // A body past the limit is refused from its headers alone, before anything of it is sent.
    RawClient greedy(box.port());
    ASSERT_TRUE(greedy.Send("POST /box/key?k=ok HTTP/1.1\r\n" + host + "Content-Length: 1073741824\r\n\r\n"));
    const std::string refused = greedy.Answer();
    EXPECT_EQ("HTTP/1.1 413 Payload Too Large", StatusLine(refused));
    EXPECT_NE(std::string::npos, refused.find("request body larger than 1024 bytes")) << refused;

    // Two clients sending their headers slowly do not hold up a normal request.
    RawClient slow1(box.port()), slow2(box.port());
    ASSERT_TRUE(slow1.Send("GET /box/state HTTP/1.1\r\nHo"));
    ASSERT_TRUE(slow2.Send("GET /box/state HTTP/1.1\r\n"));
    RawClient normal(box.port());
    ASSERT_TRUE(normal.Send("GET /box/state HTTP/1.1\r\n" + host + "\r\n"));
    EXPECT_EQ("HTTP/1.1 200 OK", StatusLine(normal.Answer()));  // read to the close: its place is free
    // One more slow client fills the three connections; the next is turned away at once. Places
    // are taken by the box's threads in no fixed order, so the test waits until the third is taken.
    const std::string allInUse = "tezo-box: http: all 3 connections in use";
    const int filledBefore = CountOccurrences(box.Log(), allInUse);
    RawClient slow3(box.port());
    ASSERT_TRUE(slow3.Send("G"));
    ASSERT_TRUE(WaitForText(root.path() + "/box.log", allInUse, 5000, filledBefore + 1)) << box.Log();
    RawClient surplus(box.port());
    ASSERT_TRUE(surplus.Send("GET /box/state HTTP/1.1\r\n" + host + "\r\n"));
    const std::string turnedAway = surplus.Answer();
    EXPECT_EQ("HTTP/1.1 503 Service Unavailable", StatusLine(turnedAway));
    EXPECT_NE(std::string::npos, turnedAway.find("too many connections (at most 3)")) << turnedAway;
    EXPECT_TRUE(WaitForText(root.path() + "/box.log", "tezo-box: http: 3 connections open, one more refused", 5000));

    // At their deadline the slow clients learn why they are cut off, and the box serves again.
    for (RawClient* slow : {&slow1, &slow2, &slow3}) {
        const std::string late = slow->Answer();
        EXPECT_EQ("HTTP/1.1 408 Request Timeout", StatusLine(late));
        EXPECT_NE(std::string::npos, late.find("the request did not arrive within 8 s")) << late;
    }
    EXPECT_EQ(200, box.Get("/box/state")->status);
    EXPECT_TRUE(WaitForText(root.path() + "/box.log", "tezo-box: http: request not received within 8 s", 5000, 3));
    // Stopping does not wait for a client that never sends its request.
    RawClient idle(box.port());
    ASSERT_TRUE(WaitUntil([&] { return idle.Silent(); }, 1000));
    int exitCode = -2;
    ASSERT_TRUE(box.Stop(10000, &exitCode)) << "a connected client held the box";
    EXPECT_EQ(0, exitCode);
}

// One set-buffer request as the platform encodes it.
std::string SetBufferRequest()
{
    DemuxRequest r{};
    r.op = kDemuxOpSetBufferSize;
    r.value = 8192;
    uint8_t raw[kDemuxRequestSize];
    EncodeDemuxRequest(r, raw);
    return std::string(reinterpret_cast<char*>(raw), sizeof raw);
}

TEST(BoxLimits, DemuxReadersThatDoNotReadAreBoundedAndDropped)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TestRoot root;
    RunningBox box(root, {french}, {"--demux-connections", "4", "--demux-total-bytes", "65536"});
    ASSERT_TRUE(box.started()) << box.Log();
    const std::string log = root.path() + "/box.log";

    // Requests without reading the answers: the reader is dropped, not its answers stored.
    const int greedy = DemuxOpen();
    ASSERT_GE(greedy, 0);
    const std::string request = SetBufferRequest();
    int sent = 0;
    while (sent < 100000 && send(greedy, request.data(), request.size(), MSG_NOSIGNAL) > 0)
        sent++;
    EXPECT_LT(sent, 100000) << "the box never let go of a reader that does not read";
    EXPECT_TRUE(WaitForText(log, "answers unread, the reader is dropped", 10000)) << box.Log();
    DemuxClose(greedy);

    // Teletext taps that never read hold at most the total; a reader beside them loses nothing.
    std::vector<int> idle;
    for (int i = 0; i < 3; i++) {
        idle.push_back(DemuxOpen());
        ASSERT_EQ(0, DemuxSetBufferSize(idle.back(), 65536));
        ASSERT_EQ(0, DemuxSetPesFilter(idle.back(), 1068));
    }
    EXPECT_TRUE(WaitForText(log, "unread data of all descriptors at 65536 bytes, data of PID 1068 dropped", 60000))
        << box.Log();
    const int reader = DemuxOpen();
    ASSERT_EQ(0, DemuxSetBufferSize(reader, 65536));
    ASSERT_EQ(0, DemuxSetPesFilter(reader, 1068));
    uint8_t block[184];
    for (int b = 0; b < 40; b++)
        ASSERT_EQ(184, DemuxRead(reader, block, sizeof block)) << "block " << b;

    // Four descriptors are open: a fifth is closed at once.
    const int surplus = DemuxOpen();
    EXPECT_EQ(-1, surplus < 0 ? -1 : DemuxSetPesFilter(surplus, 1068));
    EXPECT_TRUE(WaitForText(log, "tezo-box: demux: 4 descriptors open, one more refused", 5000));
    if (surplus >= 0)
        DemuxClose(surplus);
    for (int fd : idle)
        DemuxClose(fd);
    DemuxClose(reader);
    EXPECT_EQ(200, box.Get("/control/zapto?getallpids")->status) << "still serving";
}

// The first packet of the PID that starts a unit.
std::string FirstUnitStart(const std::string& stream, int pid)
{
    for (size_t at = 0; at + kTsPacketSize <= stream.size(); at += kTsPacketSize) {
        TsPacketInfo info;
        if (ParseTsPacket(reinterpret_cast<const uint8_t*>(stream.data()) + at, &info) && info.payloadStart &&
            info.pid == pid)
            return stream.substr(at, kTsPacketSize);
    }
    return "";
}

TEST(BoxLimits, FilesThatCannotBePacedOrAreNoFilesStillEndOnSignal)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TestRoot root;
    const std::string sample = ReadWholeFile(french);
    const std::string pat = FirstUnitStart(sample, 0), pmt = FirstUnitStart(sample, 160),
                      teletext = FirstUnitStart(sample, 1068);
    ASSERT_FALSE(pat.empty() || pmt.empty() || teletext.empty());
    std::mt19937 random(18);
    std::string noise = pat;
    for (int p = 0; p < 50; p++) {
        std::string packet(188, '\0');
        for (char& c : packet)
            c = char(random());
        packet[0] = 0x47;
        noise += packet;
    }
    struct {
        const char* name;
        std::string content;
        const char* logged;
    } files[] = {
        {"one-pts.ts", pat + pmt + teletext,
         "mux 0: the PTS of PID 1068 never advances, paced by bit rate from now on"},
        {"noise.ts", noise, "tezo-box: running:"},
    };
    for (const auto& f : files) {
        TestRoot home;
        const std::string path = home.path() + "/" + f.name;
        std::ofstream(path, std::ios::binary) << f.content;
        RunningBox box(home, {path});
        ASSERT_TRUE(box.started()) << f.name << "\n" << box.Log();
        EXPECT_TRUE(WaitForText(home.path() + "/box.log", f.logged, 10000)) << f.name << "\n" << box.Log();
        EXPECT_EQ(200, box.Get("/box/state")->status) << f.name;
        int exitCode = -2;
        ASSERT_TRUE(box.Stop(10000, &exitCode)) << f.name << ": SIGTERM did not end the box";
        EXPECT_EQ(0, exitCode) << f.name;
    }
    // A device never ends: only regular files are played.
    EXPECT_EQ(
        1, RunBoxCommand({"run", "--root", root.path(), "--port", std::to_string(FreeTcpPort()), "--ts", "/dev/zero"},
                         root.path() + "/zero.log"));
    EXPECT_NE(std::string::npos,
              ReadWholeFile(root.path() + "/zero.log").find("tezo-box: mux 0: /dev/zero is not a regular file"));
}

TEST(BoxLimits, TablesThatFailTheirCrcAreReported)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TestRoot root;
    // Every PMT section of the French recording damaged in its last byte (one packet each).
    std::string stream = ReadWholeFile(french);
    int damaged = 0;
    for (size_t at = 0; at + kTsPacketSize <= stream.size(); at += kTsPacketSize) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(stream.data()) + at;
        TsPacketInfo info;
        if (!ParseTsPacket(p, &info) || !info.payloadStart || info.pid != 160)
            continue;
        const size_t section = size_t(info.payload - p) + at + 1 + info.payload[0];  // after the pointer field
        const size_t length = 3 + ((uint8_t(stream[section + 1]) & 0x0F) << 8 | uint8_t(stream[section + 2]));
        ASSERT_LE(section + length, at + kTsPacketSize) << "a PMT of one packet";
        stream[section + length - 1] ^= 0x5A;
        damaged++;
    }
    ASSERT_GT(damaged, 1);
    const std::string path = root.path() + "/bad-pmt.ts";
    std::ofstream(path, std::ios::binary) << stream;
    RunningBox box(root, {path});
    ASSERT_TRUE(box.started()) << box.Log();
    const std::string log = box.Log();
    EXPECT_NE(std::string::npos,
              log.find("tezo-box: mux 0: " + std::to_string(damaged) + " PMT sections on PID 160 failed their CRC"))
        << log;
    EXPECT_NE(std::string::npos, log.find("tezo-box: mux 0: no service: no PMT of " + path + " arrived whole")) << log;
    const std::string state = box.Get("/box/state")->body;
    EXPECT_NE(std::string::npos, state.find("\"services\":[]")) << state;
    EXPECT_NE(std::string::npos, state.find("\"damagedTables\":[{\"mux\":0,\"pid\":160,\"table\":2,\"crcFailures\":" +
                                            std::to_string(damaged) + "}]"))
        << state;
}

}  // namespace
