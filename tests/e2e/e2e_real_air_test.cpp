// What real multiplexes do to a receiver: services that share a teletext PID with pages of
// their own, PATs that list PMTs nobody sends, services numbered from 1, services whose
// subtitles are in no wanted language. The worker follows each, and once a service has settled
// its log (RAM on the box) stays as it is.
#include <gtest/gtest.h>

#include "tests/e2e/box_harness.h"
#include "tests/e2e/streams.h"
#include "tests/support/process.h"
#include "tests/support/test_root.h"

namespace {

// The issue that asked for it allows a zap 25 seconds on the Italian capture.
const int kSharedPidZapMs = 25000;
const int kSteadyCycles = 5;

// test-018: services 1 and 2 share teletext PID 1619 and announce "ita" 776 and 777; the PAT
// lists 18 programs more whose PMTs are not in the capture.
TEST(RealAir, ServicesSharingATeletextPidKeepTheirOwnPage)
{
    TEZO_REQUIRE_SAMPLE(italian, "test-018.ts");
    BoxHarness box;
    TEZO_REQUIRE_HARNESS(box);
    box.WriteSettings("Language ita\n");
    ASSERT_TRUE(box.StartBox({italian})) << box.BoxLog();
    ASSERT_EQ(box.Control(ZapTo(1, 0)), 200);
    box.StartWorker();
    ASSERT_TRUE(box.WaitForLog("TezoApp: Match Language...found a subtitle [page: 776, pid: 1619(653)]\n", kBootMs))
        << box.Log();

    ASSERT_EQ(box.Control(ZapTo(2, 0)), 200);
    EXPECT_TRUE(
        box.WaitForLog("TezoApp: Match Language...found a subtitle [page: 777, pid: 1619(653)]\n", kSharedPidZapMs))
        << box.Log();
    EXPECT_EQ(box.CountInLog("TezoApp: No subs available"), 0) << box.Log();
}

struct SteadyCase {
    const char* name;
    bool (*write)(const std::string& path);
    const char* settings;
    const char* settled;  // the log line after which nothing more is to be told
};

bool WriteOnAirServiceOne(const std::string& path)
{
    return WriteOnAirStream(path, 24, 1);
}

// After a service has settled, its status reports are all the same: the log must not grow.
TEST(RealAir, ASettledServiceLogsNothingMore)
{
    const SteadyCase cases[] = {
        {"DVB subtitles in none of the wanted languages", WriteDvbSubtitleTablesStream, "Language eng\n",
         "TezoApp: No subs available...zzzzzz....zzz..\n"},
        {"teletext service 1, its page found on air", WriteOnAirServiceOne, "Language swe\n",
         "TezoApp: Found subtitle page 691 on air for swe\n"},
    };
    for (const SteadyCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoxHarness box;
        TEZO_REQUIRE_HARNESS(box);
        ASSERT_TRUE(c.write(box.HostPath("air.ts")));
        box.WriteSettings(c.settings);
        ASSERT_TRUE(box.StartBox({box.HostPath("air.ts")})) << box.BoxLog();
        box.StartWorker();
        ASSERT_TRUE(box.WaitForLog(c.settled, kBootMs)) << box.Log();
        // One more cycle lets what the settling started finish telling.
        ASSERT_TRUE(box.WaitForStatusPages(box.StatusPagesServed() + 1, kCycleMs)) << box.State();
        const std::string settled = box.Log();
        ASSERT_TRUE(box.WaitForStatusPages(box.StatusPagesServed() + kSteadyCycles, kSteadyCycles * kCycleMs))
            << box.State();
        EXPECT_EQ(box.Log().substr(settled.size()), "") << settled;
    }
}

}  // namespace
