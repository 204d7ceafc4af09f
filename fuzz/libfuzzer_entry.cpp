// The libFuzzer entry of one target program; TEZO_FUZZ_TARGET names the target.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTarget* target = FindFuzzTarget(TEZO_FUZZ_TARGET);
    FUZZ_CHECK(target != nullptr);
    return target->entry(data, size);
}
