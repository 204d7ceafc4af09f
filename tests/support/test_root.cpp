// Private receiver roots and sample lookup for tests.
#include "tests/support/test_root.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TEZO_SHARED_DIR
// Without a value from the build, samples are looked for relative to the working directory.
#define TEZO_SHARED_DIR "../shared"
#endif

TestRoot::TestRoot()
{
    // mkdtemp replaces the XXXXXX in place, so the pattern becomes the new folder's path.
    char pattern[] = "/tmp/tezo-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // The outer TEZO_ROOT is saved so the destructor can restore it, or unset it if there was
    // none.
    const char* previous = getenv("TEZO_ROOT");
    hadPreviousRoot_ = previous != nullptr;
    if (hadPreviousRoot_)
        previousRoot_ = previous;
    setenv("TEZO_ROOT", root_.c_str(), 1);
}

TestRoot::~TestRoot()
{
    if (hadPreviousRoot_)
        setenv("TEZO_ROOT", previousRoot_.c_str(), 1);
    else
        unsetenv("TEZO_ROOT");
    // Setting TEZO_KEEP_TEST_ROOTS to any value keeps the folder for inspection.
    if (getenv("TEZO_KEEP_TEST_ROOTS") == nullptr) {
        const std::string command = "rm -rf '" + root_ + "'";
        int ignored = system(command.c_str());
        (void)ignored;
    }
}

std::string TestRoot::Path(const char* receiverPath) const
{
    // This is plain concatenation, so the receiver path must start with '/'.
    return root_ + receiverPath;
}

void TestRoot::MakeDirs(const char* receiverPath) const
{
    std::string path = Path(receiverPath);
    // Each prefix ending at a slash after the root is created in turn, and mkdir on one that
    // exists just fails. For "/dev/dvb/card0", the loop makes root/, root/dev and root/dev/dvb,
    // then the last mkdir makes card0.
    for (size_t slash = root_.size() + 1; slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

void TestRoot::WriteFile(const char* receiverPath, const std::string& content) const
{
    std::string path(receiverPath);
    // The parent folder is the receiver path up to its last slash.
    MakeDirs(path.substr(0, path.rfind('/')).c_str());
    std::ofstream out(Path(receiverPath), std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadWholeFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    // Consecutive newlines give empty lines. A text with no newline gives none.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

bool IsContinuousIntegration()
{
    const char* ci = getenv("CI");
    // Only the exact value "true" counts.
    return ci != nullptr && std::string(ci) == "true";
}

std::string SamplePath(const char* name)
{
    const std::string path = std::string(TEZO_SHARED_DIR) + "/samples/" + name;
    // An unreadable or absent sample gives "", which TEZO_REQUIRE_SAMPLE turns into a skip or a
    // failure.
    return access(path.c_str(), R_OK) == 0 ? path : std::string();
}
