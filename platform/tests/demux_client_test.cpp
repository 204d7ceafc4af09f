// The worker's side of the demultiplexer: request encoding and acknowledgements on the
// virtual receiver's socket, reads, timeouts, a vanished server, and the device backend.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/demux.h"
#include "platform/demux_protocol.h"
#include "tests/support/process.h"
#include "tests/support/test_root.h"

namespace {

// A one-connection stand-in for tezo-box: listens on the root's demux path and runs a
// script against the accepted connection on its own thread.
class FakeReceiver {
public:
    // Creates the directory that holds the demux path, then binds a SOCK_SEQPACKET listener there,
    // so each send reaches the client as one message with its bounds kept. Failures are EXPECTs,
    // not ASSERTs, because a gtest fatal assertion cannot be used in a constructor.
    explicit FakeReceiver(const TestRoot& root)
    {
        root.MakeDirs("/dev/dvb/card0");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The demux path under the test root, which is where DemuxOpen in this process connects in
        // these tests.
        strcpy(address.sun_path, root.Path(TEZO_DEMUX_PATH).c_str());
        listener_ = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        EXPECT_EQ(0, bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address));
        EXPECT_EQ(0, listen(listener_, 4));
    }
    // Joins before closing the listener, so the script thread is done with it first; a script
    // still blocked in accept or recv keeps the destructor waiting.
    ~FakeReceiver()
    {
        Join();
        close(listener_);
    }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // One script per receiver: assigning to a thread_ that is still joinable would call
    // std::terminate. Closing the connection after the script is what the client sees as the
    // receiver going away.
    void Run(std::function<void(int)> script)
    {
        thread_ = std::thread([this, script] {
            const int connection = accept(listener_, nullptr, nullptr);
            script(connection);
            close(connection);
        });
    }

private:
    int listener_ = -1;
    std::thread thread_;
};

// The buffer is 8 bytes longer than a request, so a longer message returns a length other than
// kDemuxRequestSize instead of being cut to exactly that size. Any wrong length leaves the zeroed
// request, whose op then fails the caller's checks.
DemuxRequest ReceiveRequest(int connection)
{
    uint8_t message[kDemuxRequestSize + 8];
    DemuxRequest request{};
    if (recv(connection, message, sizeof message, 0) == ssize_t(kDemuxRequestSize))
        DecodeDemuxRequest(message, &request);
    return request;
}

// A negative errno goes out in two's complement through the uint32_t cast, e.g. -EINVAL as
// 0xFFFFFFEA, after the ack magic.
void SendAck(int connection, int32_t result)
{
    uint8_t ack[kDemuxAckSize];
    memcpy(ack, kDemuxAckMagic, sizeof kDemuxAckMagic);
    PutBigEndian32(ack + 8, uint32_t(result));
    send(connection, ack, sizeof ack, 0);
}

// One call is one message; an empty vector sends a zero-length message.
void SendBytes(int connection, std::vector<uint8_t> bytes)
{
    send(connection, bytes.data(), bytes.size(), 0);
}

// Each of the four requests is followed by leftover section data and an empty message before its
// acknowledgement; the client must pass over both and still return 0.
TEST(DemuxSocket, RequestsCarryTheirParametersAndSkipTheReplacedFiltersData)
{
    TestRoot root;
    FakeReceiver receiver(root);
    std::vector<DemuxRequest> seen;
    receiver.Run([&](int connection) {
        for (int i = 0; i < 4; i++) {
            seen.push_back(ReceiveRequest(connection));
            SendBytes(connection, {0x02, 0xB0, 0x0D});  // data of the filter being replaced
            SendBytes(connection, {});                  // and its timeout
            SendAck(connection, 0);
        }
    });
    const int fd = DemuxOpen();
    ASSERT_GE(fd, 0) << strerror(errno);
    SectionFilterParams pmt{};
    pmt.pid = 0x1FFF;
    pmt.filter[0] = 0x02;
    pmt.mask[0] = 0xFF;
    pmt.mask[15] = 0x0F;
    pmt.timeoutMs = 5000;
    pmt.flags = 7;
    EXPECT_EQ(0, DemuxSetBufferSize(fd, 65536));
    EXPECT_EQ(0, DemuxSetSectionFilter(fd, &pmt));
    EXPECT_EQ(0, DemuxSetPesFilter(fd, 1068));
    EXPECT_EQ(0, DemuxStop(fd));
    DemuxClose(fd);
    // Joining first makes the script thread's writes to seen visible here and ensures all four
    // requests were taken.
    receiver.Join();

    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ(uint32_t(kDemuxOpSetBufferSize), seen[0].op);
    EXPECT_EQ(65536u, seen[0].value);
    EXPECT_EQ(uint32_t(kDemuxOpSetSectionFilter), seen[1].op);
    EXPECT_EQ(0x1FFFu, seen[1].pid);
    EXPECT_EQ(0x02, seen[1].filter[0]);
    EXPECT_EQ(0xFF, seen[1].mask[0]);
    EXPECT_EQ(0x0F, seen[1].mask[15]);
    EXPECT_EQ(5000u, seen[1].timeoutMs);
    EXPECT_EQ(7u, seen[1].flags);
    EXPECT_EQ(uint32_t(kDemuxOpSetPesFilter), seen[2].op);
    EXPECT_EQ(1068u, seen[2].pid);
    // The request carries kDemuxImmediateStart, although DemuxSetPesFilter was given only the pid.
    EXPECT_EQ(uint32_t(kDemuxImmediateStart), seen[2].flags);
    EXPECT_EQ(uint32_t(kDemuxOpStop), seen[3].op);
}

// The fake rejects whatever arrives; the negative result in the acknowledgement must surface as -1
// with errno EINVAL.
TEST(DemuxSocket, AFailedRequestReportsTheServersError)
{
    TestRoot root;
    FakeReceiver receiver(root);
    receiver.Run([](int connection) {
        ReceiveRequest(connection);
        SendAck(connection, -EINVAL);
    });
    const int fd = DemuxOpen();
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_EQ(-1, DemuxSetPesFilter(fd, 0x2000));
    EXPECT_EQ(EINVAL, errno);
    DemuxClose(fd);
}

// The worker asks on a descriptor of its own; whatever else arrives is dropped, and the
// answer is the message right before the acknowledgement.
TEST(DemuxSocket, TheStcIsTheMessageRightBeforeItsAcknowledgement)
{
    // Read big-endian, these bytes give 0x123456789, which lies below 2^33 (0x200000000).
    const std::vector<uint8_t> stc = {0, 0, 0, 1, 0x23, 0x45, 0x67, 0x89};
    const std::vector<uint8_t> piece(8, 0x47);  // an 8-byte PES piece looks like an answer
    // before lists the messages sent ahead of the acknowledgement. The answer is the last of them,
    // and earlier data or empty messages are dropped. No message, or a last message that is not an
    // answer, gives EIO. A failed acknowledgement gives its own errno.
    const struct {
        const char* what;
        std::vector<std::vector<uint8_t>> before;
        int32_t result;
        int expected;
        int error;
    } cases[] = {
        {"answer", {stc}, 0, 0, 0},
        {"data and a time-out before the answer", {piece, {}, {0x02, 0xB0}, stc}, 0, 0, 0},
        {"no clock", {}, -ENOTTY, -1, ENOTTY},
        {"acknowledged without an answer", {}, 0, -1, EIO},
        {"another message after the answer", {stc, piece, {0x02}}, 0, -1, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root and receiver for each case, since a FakeReceiver serves a single connection.
        TestRoot root;
        FakeReceiver receiver(root);
        DemuxRequest seen{};
        receiver.Run([&](int connection) {
            seen = ReceiveRequest(connection);
            for (const std::vector<uint8_t>& message : c.before)
                SendBytes(connection, message);
            SendAck(connection, c.result);
        });
        const int fd = DemuxOpen();
        ASSERT_GE(fd, 0);
        uint64_t value = 0;
        errno = 0;
        EXPECT_EQ(c.expected, DemuxGetStc(fd, &value));
        if (c.expected == 0) {
            EXPECT_EQ(0x123456789u, value) << "big-endian, 33 bits";
        } else {
            EXPECT_EQ(c.error, errno);
        }
        DemuxClose(fd);
        receiver.Join();
        // Checked after Join because seen is written on the script thread.
        EXPECT_EQ(uint32_t(kDemuxOpGetStc), seen.op);
    }
}

TEST(DemuxSocket, ReadsReturnOneMessageATimeoutOrTheEnd)
{
    TestRoot root;
    FakeReceiver receiver(root);
    receiver.Run([](int connection) {
        std::vector<uint8_t> block(184, 0x55);
        block[0] = 0x02;
        SendBytes(connection, block);
        SendBytes(connection, {0x10, 0x20});
        SendBytes(connection, {});
        // Wait until the client has read everything, then go away.
        uint8_t done;
        recv(connection, &done, 1, 0);
    });
    const int fd = DemuxOpen();
    ASSERT_GE(fd, 0);
    uint8_t buffer[1024];
    // A read with room for exactly the 184-byte message takes all of it.
    EXPECT_EQ(184, DemuxRead(fd, buffer, 184));
    EXPECT_EQ(0x02, buffer[0]);
    EXPECT_EQ(2, DemuxRead(fd, buffer, sizeof buffer)) << "a read never joins two messages";
    errno = 0;
    // The empty message reads as a section timeout: -1 with ETIMEDOUT.
    EXPECT_EQ(-1, DemuxRead(fd, buffer, sizeof buffer));
    EXPECT_EQ(ETIMEDOUT, errno);
    const uint8_t done = 1;
    // The client descriptor is the socket itself, so this byte releases the script's blocking recv
    // and lets it close the connection.
    send(fd, &done, 1, 0);
    receiver.Join();
    errno = 0;
    EXPECT_EQ(-1, DemuxRead(fd, buffer, sizeof buffer));
    EXPECT_NE(ETIMEDOUT, errno) << "the end of the connection is not a section timeout";
    EXPECT_EQ(-1, DemuxStop(fd)) << "a request to a vanished receiver fails instead of hanging";
    DemuxClose(fd);
}

// After a PES filter a read takes the pieces that are queued, as many as it has room for, as the
// driver's tap hands out what piled up; a packet's short last piece leaves no gap.
TEST(DemuxSocket, PesFilterReadsTakeTheQueuedPiecesTogether)
{
    // Worked case: with room for 468 bytes, two 184-byte pieces fit (368) but a third would make
    // 552. The reads are therefore 368, then 184. In the short-end case 184 + 100 + 184 = 468 fits
    // at once.
    const struct {
        const char* what;
        std::vector<size_t> pieces;
        size_t room;
        std::vector<ssize_t> reads;
    } cases[] = {
        {"all in one read", {184, 184, 184}, 16 * 184, {552}},
        {"as many as fit whole", {184, 184, 184}, 2 * 184 + 100, {368, 184}},
        {"a packet's short end", {184, 100, 184}, 16 * 184, {468}},
        {"room for one piece", {184, 184}, 184, {184, 184}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoot root;
        FakeReceiver receiver(root);
        // Set on the script thread after every piece is sent. Its store and the load in WaitUntil
        // also make the writes to sent visible to the comparison below, which runs before Join.
        std::atomic<bool> queued{false};
        std::vector<uint8_t> sent;
        receiver.Run([&](int connection) {
            ReceiveRequest(connection);
            SendAck(connection, 0);
            for (size_t i = 0; i < c.pieces.size(); i++) {
                // Each piece is filled with its index + 1, so a reordered or dropped piece shows
                // in the comparison.
                const std::vector<uint8_t> piece(c.pieces[i], uint8_t(i + 1));
                sent.insert(sent.end(), piece.begin(), piece.end());
                SendBytes(connection, piece);
            }
            queued = true;
            uint8_t done;
            recv(connection, &done, 1, 0);
        });
        const int fd = DemuxOpen();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, DemuxSetPesFilter(fd, 0x42C));
        ASSERT_TRUE(WaitUntil([&] { return queued.load(); }, 10000));
        std::vector<uint8_t> received;
        for (const ssize_t expected : c.reads) {
            std::vector<uint8_t> buffer(c.room);
            const ssize_t length = DemuxRead(fd, buffer.data(), buffer.size());
            ASSERT_EQ(length, expected);
            received.insert(received.end(), buffer.begin(), buffer.begin() + length);
        }
        // Equal bytes prove the reads kept order and left no gap after a short piece.
        EXPECT_EQ(received, sent);
        const uint8_t done = 1;
        send(fd, &done, 1, 0);
        receiver.Join();
        DemuxClose(fd);
    }
}

// /dev/null is a character device, so DemuxOpen takes the device backend. Its ioctls fail with
// ENOTTY, and its read returns 0.
TEST(DemuxDevice, ACharacterDeviceGetsTheDriversIoctls)
{
    TestRoot root;
    root.MakeDirs("/dev/dvb/card0");
    ASSERT_EQ(0, symlink("/dev/null", root.Path(TEZO_DEMUX_PATH).c_str()));
    const int fd = DemuxOpen();
    ASSERT_GE(fd, 0);
    SectionFilterParams pat{};
    pat.mask[0] = 0xFF;
    errno = 0;
    EXPECT_EQ(-1, DemuxSetSectionFilter(fd, &pat));
    EXPECT_EQ(ENOTTY, errno) << "the request went to ioctl, not to the socket protocol";
    errno = 0;
    EXPECT_EQ(-1, DemuxSetBufferSize(fd, 65536));
    EXPECT_EQ(ENOTTY, errno);
    // Asked twice, so whatever the first ask left behind must fail the second ask the same way.
    for (int ask = 0; ask < 2; ask++) {
        uint64_t stc;
        errno = 0;
        EXPECT_EQ(-1, DemuxGetStc(fd, &stc));
        EXPECT_EQ(ENOTTY, errno) << "a device that knows neither code of the STC request";
    }
    uint8_t buffer[184];
    EXPECT_EQ(0, DemuxRead(fd, buffer, sizeof buffer));
    DemuxClose(fd);
}

// Nothing exists at the demux path under the new root, so opening fails with ENOENT.
TEST(DemuxDevice, NoDeviceFailsToOpen)
{
    TestRoot root;
    errno = 0;
    EXPECT_EQ(-1, DemuxOpen());
    EXPECT_EQ(ENOENT, errno);
}

}  // namespace
