// Every file of every fuzz target's corpus through the target once: the seeds and each
// input that once made a target fail stay handled.
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/fuzz_targets.h"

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
        EXPECT_EQ(target.entry(input.data(), input.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, testing::ValuesIn(kFuzzTargets, kFuzzTargets + kFuzzTargetCount),
                         [](const testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
