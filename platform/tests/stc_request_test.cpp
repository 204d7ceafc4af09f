// The receiver driver's STC request: which of its two codes is used, found once per process
// against a fake ioctl, and the count it yields.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <vector>

#include "platform/demux_legacy.h"

namespace {

// Short names for the two request codes the choice can settle on.
const unsigned long kA = kStcRequestDriverStyle;
const unsigned long kB = kStcRequestLinuxDvbStyle;

// A driver that answers each code with an errno (0: it fills the record) and notes the codes
// it was asked with.
struct FakeDriver {
    std::map<unsigned long, int> answers;
    uint32_t base = 1;
    uint64_t count = 0;
    std::vector<unsigned long> asked;
    std::vector<uint32_t> numbers;

    // The callable captures this, so the driver must outlive it. Each call records the code and
    // the counter number that were asked.
    StcRequestChoice::Request Request()
    {
        return [this](unsigned long code, LegacyStcRecord* record) {
            asked.push_back(code);
            numbers.push_back(record->num);
            // A code missing from answers fails with ENOTTY.
            const int error = answers.count(code) ? answers[code] : ENOTTY;
            if (error != 0) {
                errno = error;
                return -1;
            }
            record->base = base;
            record->stc = count;
            return 0;
        };
    }
};

struct ChoiceCase {
    const char* what;
    std::map<unsigned long, int> answers;
    int firstResult, firstErrno;
    int secondResult, secondErrno;
    std::vector<unsigned long> asked;  // over both reads
};

// ENOTTY or EINVAL on the first code moves on to the second. Failure of both, ENOSYS included, is
// reported as ENOTTY and never asked again. EBADF is returned as it is and decides nothing, so the
// second read starts from the first code again.
TEST(StcRequestChoice, TriesTheDriversCodeThenTheLaterApisOnceAndKeepsTheAnswer)
{
    const ChoiceCase cases[] = {
        {"the driver's own code", {{kA, 0}}, 0, 0, 0, 0, {kA, kA}},
        {"the later API's code", {{kA, ENOTTY}, {kB, 0}}, 0, 0, 0, 0, {kA, kB, kB}},
        {"the later API's code after EINVAL", {{kA, EINVAL}, {kB, 0}}, 0, 0, 0, 0, {kA, kB, kB}},
        {"neither: asked once", {{kA, ENOTTY}, {kB, EINVAL}}, -1, ENOTTY, -1, ENOTTY, {kA, kB}},
        {"neither under an emulator", {{kA, ENOSYS}, {kB, ENOSYS}}, -1, ENOTTY, -1, ENOTTY, {kA, kB}},
        {"an error of the request decides nothing", {{kA, EBADF}, {kB, 0}}, -1, EBADF, -1, EBADF, {kA, kA}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDriver driver;
        driver.answers = c.answers;
        driver.count = 123456;
        // A new choice for each case, so no earlier decision carries over.
        StcRequestChoice choice;
        uint64_t stc = 0;
        errno = 0;
        EXPECT_EQ(c.firstResult, choice.Read(driver.Request(), &stc));
        if (c.firstResult != 0) {
            EXPECT_EQ(c.firstErrno, errno);
        }
        errno = 0;
        stc = 0;
        EXPECT_EQ(c.secondResult, choice.Read(driver.Request(), &stc));
        if (c.secondResult == 0) {
            EXPECT_EQ(123456u, stc);
        } else {
            EXPECT_EQ(c.secondErrno, errno);
        }
        EXPECT_EQ(c.asked, driver.asked);
        // Every request asks for counter 0.
        for (uint32_t number : driver.numbers)
            EXPECT_EQ(0u, number) << "the first counter is asked for";
    }
}

// Once the second code has answered, its later EINVAL is returned as it is: the first code is not
// tried again, as the single kA in asked shows.
TEST(StcRequestChoice, AChosenCodesLaterFailureIsReturnedAndTheChoiceKept)
{
    FakeDriver driver;
    driver.answers = {{kA, ENOTTY}, {kB, 0}};
    StcRequestChoice choice;
    uint64_t stc;
    ASSERT_EQ(0, choice.Read(driver.Request(), &stc));
    driver.answers[kB] = EINVAL;
    errno = 0;
    EXPECT_EQ(-1, choice.Read(driver.Request(), &stc));
    EXPECT_EQ(EINVAL, errno);
    driver.answers[kB] = 0;
    EXPECT_EQ(0, choice.Read(driver.Request(), &stc));
    const std::vector<unsigned long> asked = {kA, kB, kB, kB};
    EXPECT_EQ(asked, driver.asked);
}

// Worked example: a 27 MHz count of 270000000 over base 300 gives 900000 ticks. Base 0 and base 1
// both leave the count unchanged, up to 2^33 - 1.
TEST(StcRequestChoice, TheCountIsDividedByItsBase)
{
    const struct {
        uint32_t base;
        uint64_t count;
        uint64_t stc;
    } cases[] = {
        {0, 900000, 900000},  // no divisor given: already 90 kHz
        {1, (uint64_t(1) << 33) - 1, (uint64_t(1) << 33) - 1},
        {300, 27000000ull * 10, 900000},  // a 27 MHz count
    };
    for (const auto& c : cases) {
        FakeDriver driver;
        driver.answers = {{kA, 0}};
        driver.base = c.base;
        driver.count = c.count;
        StcRequestChoice choice;
        uint64_t stc = 0;
        ASSERT_EQ(0, choice.Read(driver.Request(), &stc));
        EXPECT_EQ(c.stc, stc) << "base " << c.base;
    }
}

}  // namespace
