// The instruction-counting plugin of the box-cost benchmark, checked under qemu-ppc on PowerPC
// programs whose counts are known: exact instructions, system calls and wake-ups of a program
// without libc, each thread and a forked child counted under its own id, snapshots that only
// grow, and arguments refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_root.h"

namespace {

const char kCompiler[] = "powerpc-linux-gnu-gcc";
const char kQemu[] = "qemu-ppc";
const int kDeadlineMs = 60000;
// known_count.S: instructions outside its loop.
const uint64_t kStraightInstructions = 39;
// threads.c: what glibc runs in a thread besides its loop (start, printf, exit; the main
// thread's static start-up too), measured at 2000 to 36000.
const uint64_t kThreadOverhead = 50000;

struct Counts {
    int pid = 0;
    uint64_t instructions = 0;
    uint64_t syscalls = 0;
    uint64_t wakeups = 0;
    std::map<int, std::pair<uint64_t, uint64_t>> byNumber;  // calls, wake-ups
};

struct Output {
    std::map<int, Counts> final;                     // by tid, the last F line
    std::map<int, std::vector<uint64_t>> snapshots;  // by tid, instructions of each T line
    std::vector<uint64_t> snapshotTimes;
};

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_CROSS_TOOLS()                                                                   \
    if (!OnPath(kCompiler) || !OnPath(kQemu)) {                                                 \
        if (IsContinuousIntegration())                                                          \
            FAIL() << kCompiler << " or " << kQemu << " missing under CI (tools/packages.txt)"; \
        GTEST_SKIP() << "skipped: " << kCompiler << " or " << kQemu                             \
                     << " not installed (apt-get install gcc-powerpc-linux-gnu qemu-user)";     \
    }

// Runs argv to its end within the deadline; its exit code, -1 when it did not end normally.
int RunToEnd(const std::vector<std::string>& argv, const std::string& log)
{
    const pid_t pid = SpawnProcess(argv, {}, log);
    int status = 0;
    if (!WaitForExit(pid, kDeadlineMs, &status)) {
        StopProcess(pid);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Output ParseOutput(const std::string& text)
{
    Output output;
    for (const std::string& line : SplitLines(text)) {
        std::istringstream fields(line);
        char kind = 0;
        uint64_t ms = 0;
        int pid = 0, tid = 0;
        fields >> kind >> ms >> pid >> tid;
        if (kind == 'C') {
            int number = 0;
            uint64_t calls = 0, wakeups = 0;
            fields >> number >> calls >> wakeups;
            output.final[tid].byNumber[number] = {calls, wakeups};
            continue;
        }
        Counts counts;
        counts.pid = pid;
        fields >> counts.instructions >> counts.syscalls >> counts.wakeups;
        if (kind == 'T') {
            output.snapshots[tid].push_back(counts.instructions);
            output.snapshotTimes.push_back(ms);
        } else {
            counts.byNumber = output.final[tid].byNumber;
            output.final[tid] = counts;
        }
    }
    return output;
}

class InsnCountTest : public ::testing::Test {
protected:
    // Compiles a fixture of tools/bench-box/tests for PowerPC, statically.
    std::string Build(const std::string& source, const std::vector<std::string>& flags)
    {
        const std::string binary = root_.path() + "/program" + std::to_string(built_++);
        std::vector<std::string> argv = {kCompiler, "-O2", "-static"};
        argv.insert(argv.end(), flags.begin(), flags.end());
        argv.insert(argv.end(), {"-o", binary, std::string(TEZO_INSN_COUNT_FIXTURES) + "/" + source});
        EXPECT_EQ(RunToEnd(argv, root_.path() + "/compile.log"), 0) << ReadWholeFile(root_.path() + "/compile.log");
        return binary;
    }

    // Runs the program under qemu-ppc with the plugin writing to a new file, `more` options
    // after; its exit code.
    int Count(const std::string& program, const std::string& more = "")
    {
        out_ = root_.path() + "/counts" + std::to_string(runs_++) + ".txt";
        return RunWithPlugin(program, "out=" + out_ + (more.empty() ? "" : "," + more));
    }

    int RunWithPlugin(const std::string& program, const std::string& options)
    {
        return RunToEnd({kQemu, "-plugin", std::string(TEZO_INSN_COUNT_PLUGIN) + "," + options, program}, log());
    }

    Output Counted() const { return ParseOutput(ReadWholeFile(out_)); }
    std::string log() const { return root_.path() + "/run.log"; }

    TestRoot root_;
    int built_ = 0;
    int runs_ = 0;
    std::string out_;
};

TEST_F(InsnCountTest, KnownProgramIsCountedExactly)
{
    REQUIRE_CROSS_TOOLS();
    for (const uint64_t iterations : {1u, 1000u, 200000u}) {
        SCOPED_TRACE("iterations " + std::to_string(iterations));
        const std::string program = Build("known_count.S", {"-nostdlib", "-DITERATIONS=" + std::to_string(iterations)});
        ASSERT_EQ(Count(program), 0) << ReadWholeFile(log());
        const Output output = Counted();
        ASSERT_EQ(output.final.size(), 1u);
        const Counts& counts = output.final.begin()->second;
        EXPECT_EQ(counts.instructions, 2 * iterations + kStraightInstructions);
        EXPECT_EQ(counts.syscalls, 8u);
        EXPECT_EQ(counts.wakeups, 2u) << "the blocking read and the nanosleep that slept, nothing else";
        const std::map<int, std::pair<uint64_t, uint64_t>> byNumber = {{1, {1, 0}},  {3, {1, 1}},  {4, {1, 0}},
                                                                       {20, {2, 0}}, {42, {1, 0}}, {162, {2, 1}}};
        EXPECT_EQ(counts.byNumber, byNumber);
    }
}

TEST_F(InsnCountTest, ThreadsAndForkedChildAreCountedUnderTheirOwnIds)
{
    REQUIRE_CROSS_TOOLS();
    const std::string program = Build("threads.c", {"-pthread"});
    ASSERT_EQ(Count(program), 0) << ReadWholeFile(log());
    const Output output = Counted();

    // Each participant printed "<tid> <iterations>"; loops of 1, 2, 3 and 4 million passes lie
    // further apart than the overhead, so a count filed under another thread's id shows.
    std::map<int, uint64_t> expected;
    for (const std::string& line : SplitLines(ReadWholeFile(log()))) {
        std::istringstream fields(line);
        int tid = 0;
        uint64_t iterations = 0;
        if (fields >> tid >> iterations)
            expected[tid] = iterations;
    }
    ASSERT_EQ(expected.size(), 4u) << ReadWholeFile(log());
    EXPECT_EQ(output.final.size(), expected.size());
    for (const auto& [tid, iterations] : expected) {
        SCOPED_TRACE("tid " + std::to_string(tid) + ", " + std::to_string(iterations) + " iterations");
        ASSERT_EQ(output.final.count(tid), 1u);
        const uint64_t counted = output.final.at(tid).instructions;
        EXPECT_GE(counted, 2 * iterations);
        EXPECT_LE(counted, 2 * iterations + kThreadOverhead);
    }
    // The main thread ran 4 million passes, the forked child 3 million: a process of its own.
    for (const auto& [tid, iterations] : expected) {
        const int process = output.final.at(tid).pid;
        if (iterations == 3000000u)
            EXPECT_EQ(process, tid) << "the forked child";
        else
            EXPECT_EQ(expected.at(process), 4000000u) << "tid " << tid << " in the parent";
    }
}

TEST_F(InsnCountTest, SnapshotsOnlyGrowUpToTheFinalCount)
{
    REQUIRE_CROSS_TOOLS();
    const std::string program = Build("threads.c", {"-pthread"});
    ASSERT_EQ(Count(program, "period=10"), 0) << ReadWholeFile(log());
    const Output output = Counted();
    ASSERT_FALSE(output.snapshots.empty()) << "a run of some 500 ms has snapshots every 10 ms";
    for (size_t i = 1; i < output.snapshotTimes.size(); ++i)
        EXPECT_LE(output.snapshotTimes[i - 1], output.snapshotTimes[i]);
    for (const auto& [tid, instructions] : output.snapshots) {
        SCOPED_TRACE("tid " + std::to_string(tid));
        for (size_t i = 1; i < instructions.size(); ++i)
            EXPECT_LE(instructions[i - 1], instructions[i]);
        ASSERT_EQ(output.final.count(tid), 1u);
        EXPECT_LE(instructions.back(), output.final.at(tid).instructions);
    }
}

TEST_F(InsnCountTest, PluginRefusesArgumentsItCannotUse)
{
    REQUIRE_CROSS_TOOLS();
    const std::string program = Build("known_count.S", {"-nostdlib", "-DITERATIONS=1"});
    const std::string out = "out=" + root_.path() + "/refused.txt";
    const struct {
        std::string options;
        const char* says;
    } cases[] = {
        {"period=1000", "needs out=FILE"},
        {out + ",period=soon", "cannot use argument \"period=soon\""},
        {out + ",every=1", "cannot use argument \"every=1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string before = ReadWholeFile(log());
        EXPECT_NE(RunWithPlugin(program, c.options), 0) << "qemu runs nothing without its plugin";
        EXPECT_NE(ReadWholeFile(log()).find(c.says, before.size()), std::string::npos) << ReadWholeFile(log());
    }
}

}  // namespace
