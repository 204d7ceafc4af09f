// The fuzz targets: one entry function per input that the worker and the virtual receiver
// parse. libFuzzer programs and the corpus replay test call the same functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

typedef int (*FuzzEntry)(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;  // also the folder of its corpus under fuzz/corpus/
    FuzzEntry entry;
};

extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;

// The target of that name, or null.
const FuzzTarget* FindFuzzTarget(const char* name);

// A property every input must keep; a broken one is a finding, like a sanitizer report.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition))     \
            abort();          \
    } while (0)

int FuzzPacketSteps(const uint8_t* data, size_t size);
int FuzzTableParse(const uint8_t* data, size_t size);
int FuzzPidList(const uint8_t* data, size_t size);
int FuzzStatusPage(const uint8_t* data, size_t size);
int FuzzSettingsFile(const uint8_t* data, size_t size);
int FuzzListFile(const uint8_t* data, size_t size);
int FuzzSubtitleText(const uint8_t* data, size_t size);
int FuzzDvbSubFeed(const uint8_t* data, size_t size);
int FuzzDvbSubStream(const uint8_t* data, size_t size);
#ifdef TEZO_FUZZ_BOX
int FuzzBoxStream(const uint8_t* data, size_t size);
int FuzzBoxTsFile(const uint8_t* data, size_t size);
int FuzzBoxControl(const uint8_t* data, size_t size);
#endif
