// The channel list and audio override files, read the way both searches read them: lines
// of at most 99 characters through the shared line parser.
#include <cstring>

#include "fuzz/fuzz_targets.h"
#include "fuzz/memory_file.h"
#include "selection/list_file.h"

int FuzzListFile(const uint8_t* data, size_t size)
{
    FILE* file = OpenMemoryFile(data, size);
    if (file == nullptr)
        return 0;
    char buffer[kListLineSize];
    while (fgets(buffer, sizeof buffer, file) != nullptr) {
        ListLine line;
        if (!ParseListLine(buffer, &line))
            continue;
        FUZZ_CHECK(line.serviceId >= 0 && line.second >= 0 && line.third >= 0);
        FUZZ_CHECK(strlen(line.language) <= 3);
    }
    fclose(file);
    return 0;
}
