// The reading thread on a fake demultiplexer: start and stop rules, the filter requests,
// and pages arriving in the store while the thread runs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <unistd.h>

#include "platform/demux.h"
#include "platform/demux_protocol.h"
#include "teletext/acquisition.h"
#include "teletext/page_store.h"
#include "tests/support/fake_demux.h"
#include "tests/support/process.h"
#include "tests/support/test_root.h"
#include "tools/ttxgen/transport.h"

namespace {

const int kPid = 0x42C;

// A subtitle page 0x199 then a header of another page, so the rows are complete.
std::vector<std::vector<uint8_t>> SubtitleBlocks(const std::string& text)
{
    ttxgen::HeaderSpec header;
    header.page = 0x199;
    header.subcode = 0x01;
    header.subtitle = true;
    const std::vector<uint8_t> row(text.begin(), text.end());
    const std::vector<uint8_t> pes =
        ttxgen::MakeTeletextPes({ttxgen::MakeDataUnit(ttxgen::MakeHeader(header)),
                                 ttxgen::MakeDataUnit(ttxgen::MakeRow(1, 22, ttxgen::SubtitleRowBytes(row)))},
                                0);
    return {pes};
}

std::vector<uint32_t> Operations(FakeDemux& demux)
{
    std::vector<uint32_t> operations;
    for (const SeenRequest& seen : demux.Requests())
        operations.push_back(seen.request.op);
    return operations;
}

bool SelectedRowContains(const std::string& text)
{
    PageRows rows;
    LoadPage(0x199, displayedSubPage, rows);
    return std::string(reinterpret_cast<char*>(rows), sizeof rows).find(text) != std::string::npos;
}

class AcquisitionTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitTeletext();
        root.MakeDirs("/dev/dvb/card0");
    }
    void TearDown() override
    {
        StopTeletext();
        if (demuxFd != -1)
            DemuxClose(demuxFd);
        demuxFd = -1;
        ResetReception();
    }
    std::unique_ptr<FakeDemux> StartDemux(const std::string& text)
    {
        auto demux = std::make_unique<FakeDemux>(root, std::map<int, FakeDemux::Bytes>{});
        demux->PlayOnPesFilter(SubtitleBlocks(text));
        return demux;
    }

    TestRoot root;
};

TEST_F(AcquisitionTest, InitialisesOnce)
{
    EXPECT_EQ(InitTeletext(), 0);
}

TEST_F(AcquisitionTest, NewPidStartsReceptionAndFillsTheStore)
{
    auto demux = StartDemux("Bonjour");
    testing::internal::CaptureStderr();
    StartTeletext(kPid);
    ASSERT_TRUE(WaitUntil([] { return SelectedRowContains("Bonjour"); }, 10000));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(selectedPage, 0x199);
    EXPECT_EQ(displayedSubPage, 1);
    EXPECT_EQ(receiving, 1);
    EXPECT_EQ(Operations(*demux), (std::vector<uint32_t>{kDemuxOpSetBufferSize, kDemuxOpSetPesFilter}));
    EXPECT_EQ(demux->Requests().back().request.pid, uint32_t(kPid));
    // The new thread may log before or after the main thread's line.
    EXPECT_EQ(log.find("TezoApp: cache cleared\nTezoApp: initialized\n"), 0u) << log;
    EXPECT_NE(log.find("TezoApp: service started 42c\n"), std::string::npos) << log;
    EXPECT_NE(log.find("TezoApp: running thread...(42c)\n"), std::string::npos) << log;
}

TEST_F(AcquisitionTest, StartAndStopRules)
{
    auto demux = StartDemux("Hallo");
    StartTeletext(kPid);
    ASSERT_TRUE(WaitUntil([] { return SelectedRowContains("Hallo"); }, 10000));

    testing::internal::CaptureStderr();
    StartTeletext(kPid);  // the same PID while receiving: nothing happens
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(demux->Requests().size(), 2u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(StopTeletext(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TezoApp: stopped service 42c\n");
    EXPECT_EQ(receiving, 0);
    EXPECT_EQ(Operations(*demux).back(), uint32_t(kDemuxOpStop));

    testing::internal::CaptureStderr();
    EXPECT_EQ(StopTeletext(), 1);  // not receiving: no cancel, no log
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The same PID after a stop starts a new thread on the open device; the store is kept.
    testing::internal::CaptureStderr();
    StartTeletext(kPid);
    ASSERT_TRUE(WaitUntil([] { return receiving == 1; }, 10000));
    StopTeletext();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("TezoApp: service started 42c\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("cache cleared"), std::string::npos) << log;
    EXPECT_TRUE(HasPage(0x199, 1));
}

// The main thread looks at subtitle pages while the reading thread files them (the
// ThreadSanitizer build checks that the flags and rows are shared under the lock).
TEST_F(AcquisitionTest, FlaggedPagesAreReadWhileTheThreadFilesThem)
{
    auto demux = StartDemux("Hej");
    selectedPage = 0;  // nothing selected: the page is stored at the next header
    teletextPid = kPid;
    StartTeletext(kPid);
    FlaggedPage pages[4];
    ASSERT_TRUE(WaitUntil([&] { return LoadFlaggedPages(kFlagSubtitle, pages, 4) == 1; }, 10000));
    EXPECT_EQ(pages[0].page, 0x199);
    EXPECT_EQ(pages[0].subPage, 1);
}

// The reading thread may not have run at all when the stop comes.
TEST_F(AcquisitionTest, ImmediateStopLeavesReceptionOffSoTheNextStartStarts)
{
    auto demux = StartDemux("Hej");
    testing::internal::CaptureStderr();
    for (int round = 0; round < 100; round++) {
        StartTeletext(kPid);
        StopTeletext();
        ASSERT_EQ(receiving, 0) << "round " << round;
    }
    testing::internal::GetCapturedStderr();
    StartTeletext(kPid);
    EXPECT_EQ(receiving, 1);
    EXPECT_TRUE(WaitUntil([] { return SelectedRowContains("Hej"); }, 10000));
}

// The receiver restarted under the worker: the old descriptor never delivers again, so the
// restart that follows read failures opens the device afresh.
TEST_F(AcquisitionTest, RestartAfterTheDeviceVanishedOpensItAgain)
{
    auto demux = StartDemux("Avant");
    StartTeletext(kPid);
    ASSERT_TRUE(WaitUntil([] { return SelectedRowContains("Avant"); }, 10000));
    testing::internal::CaptureStderr();
    demux.reset();
    ASSERT_TRUE(WaitUntil([] { return demuxReadFailed == 1; }, 10000));
    demux = StartDemux("Apres");
    StopTeletext();
    StartTeletext(kPid);
    EXPECT_TRUE(WaitUntil([] { return SelectedRowContains("Apres"); }, 10000));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("TezoApp: initialized\n"), std::string::npos) << log;
    EXPECT_EQ(Operations(*demux), (std::vector<uint32_t>{kDemuxOpSetBufferSize, kDemuxOpSetPesFilter}));
}

// A demultiplexer that went away fails every read at once: each failure is still logged,
// but after a few in a row the thread waits between reads instead of flooding the log.
TEST_F(AcquisitionTest, ReadsThatKeepFailingAreSpacedOut)
{
    auto demux = StartDemux("Ciao");
    StartTeletext(kPid);
    ASSERT_TRUE(WaitUntil([] { return SelectedRowContains("Ciao"); }, 10000));
    demux.reset();

    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    usleep(500000);  // the span in which failures are counted
    const std::string log = testing::internal::GetCapturedStderr();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    size_t failures = 0;
    for (size_t at = log.find("TezoApp: readerror\n"); at != std::string::npos;
         at = log.find("TezoApp: readerror\n", at + 1))
        failures++;
    EXPECT_GE(failures, 1u);
    // At most the first failures back to back, then one per pause of 0.1 s.
    EXPECT_LE(failures, size_t(10 + seconds / 0.1 + 1)) << failures << " failed reads in " << seconds << " s";
    EXPECT_EQ(StopTeletext(), 1);  // a pausing thread is still cancelled
}

TEST_F(AcquisitionTest, MissingDeviceFailsAtTheFilter)
{
    testing::internal::CaptureStderr();
    StartTeletext(kPid);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(receiving, 0);
    EXPECT_NE(log.find("TezoApp: <open DMX>: "), std::string::npos) << log;
    EXPECT_NE(log.find("TezoApp: <DMX_SET_PES_FILTER>"), std::string::npos) << log;
    EXPECT_EQ(log.find("service started"), std::string::npos) << log;
}

}  // namespace
