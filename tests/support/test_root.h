// A private receiver root for one test: TEZO_ROOT points at a fresh folder while it lives.
#pragma once
#include <string>
#include <vector>

class TestRoot {
public:
    TestRoot();
    ~TestRoot();
    TestRoot(const TestRoot&) = delete;
    TestRoot& operator=(const TestRoot&) = delete;

    const std::string& path() const { return root_; }
    // The host path of a receiver path such as "/tmp/.Tezo_Disable".
    std::string Path(const char* receiverPath) const;
    // Writes a receiver file, creating its folders.
    void WriteFile(const char* receiverPath, const std::string& content) const;
    void MakeDirs(const char* receiverPath) const;

private:
    std::string root_;
    std::string previousRoot_;
    bool hadPreviousRoot_;
};

std::string ReadWholeFile(const std::string& hostPath);
// The lines of a text, without their newlines; a last line without one is left out.
std::vector<std::string> SplitLines(const std::string& text);

// The path of a broadcast sample, or "" when the samples are not beside the checkout.
// Tests skip on "" with a clear message, except under CI, where they fail.
std::string SamplePath(const char* name);

#define TEZO_REQUIRE_SAMPLE(var, name)                                                             \
    const std::string var = SamplePath(name);                                                      \
    if (var.empty()) {                                                                             \
        if (IsContinuousIntegration())                                                             \
            FAIL() << "sample " << name << " missing under CI";                                    \
        GTEST_SKIP() << "skipped: broadcast sample " << name << " not found in ../shared/samples"; \
    }

bool IsContinuousIntegration();
