// Fuzz inputs as streams through fmemopen.
#include "fuzz/memory_file.h"

FILE* OpenMemoryFile(const uint8_t* data, size_t size)
{
    if (size == 0)
        return nullptr;
    // Opened for reading only, so the buffer is never written.
    return fmemopen(const_cast<uint8_t*>(data), size, "r");
}
