// Every file of every fuzz target's corpus through the target once: the seeds and each
// input that once made a target fail stay handled. Each input runs in a child process, so a
// broken check (abort) or a sanitizer report fails the test and names the input.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/fuzz_targets.h"

// Failure messages name the target instead of dumping its bytes.
void PrintTo(const FuzzTarget& target, std::ostream* out)
{
    *out << target.name;
}

namespace {

std::vector<std::string> CorpusFiles(const std::string& folder)
{
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return files;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            files.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    return files;
}

// The child's wait status: a target returns normally and the child exits 0 (after the
// sanitizers' exit checks, leaks included).
int ReplayInChild(const FuzzTarget& target, const std::vector<uint8_t>& input)
{
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        exit(target.entry(input.data(), input.size()));
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

std::string Describe(int status)
{
    if (status == -1)
        return "could not start a child";
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exited with " + std::to_string(WEXITSTATUS(status));
}

class CorpusReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(CorpusReplay, EveryInputIsHandled)
{
    const FuzzTarget& target = GetParam();
    const std::vector<std::string> files = CorpusFiles(std::string(TEZO_SOURCE_DIR "/fuzz/corpus/") + target.name);
    ASSERT_FALSE(files.empty()) << "no corpus for " << target.name;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "cannot read " << path;
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int status = ReplayInChild(target, input);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << target.name << " on " << path << ": " << Describe(status);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, testing::ValuesIn(kFuzzTargets, kFuzzTargets + kFuzzTargetCount),
                         [](const testing::TestParamInfo<FuzzTarget>& testInfo) {
                             return std::string(testInfo.param.name);
                         });

}  // namespace
