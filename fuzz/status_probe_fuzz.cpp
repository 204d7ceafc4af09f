// enigma's answers as the status probe reads them through wget: the PID list and the
// status page. The values remembered between probes start afresh for every input.
#include <cstring>

#include "daemon/status_probe.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/memory_file.h"

int FuzzPidList(const uint8_t* data, size_t size)
{
    FILE* answer = OpenMemoryFile(data, size);
    if (answer == nullptr)
        return 0;
    int teletextPid = -1, firstNumber = -1;
    const int result = ReadPidList(answer, &teletextPid, &firstNumber);
    fclose(answer);
    FUZZ_CHECK(result == -1 || result == teletextPid || result == firstNumber);
    return 0;
}

int FuzzStatusPage(const uint8_t* data, size_t size)
{
    FILE* answer = OpenMemoryFile(data, size);
    if (answer == nullptr)
        return 0;
    lastTeletextPid = lastServiceId = lastMode = -2;
    lastVideoFormat = 4;
    memset(lastServiceRef, 0, sizeof lastServiceRef);
    int recording = 0, videoFormat = 4, teletextPid = -1, serviceId = -1, mode = -1;
    StatusValues values = {&recording, &videoFormat, &teletextPid, &serviceId, &mode};
    ReadStatusPage(answer, &values);
    fclose(answer);
    FUZZ_CHECK(recording == 0 || recording == 1);
    FUZZ_CHECK(videoFormat == 4 || videoFormat == 16);
    FUZZ_CHECK(memchr(lastServiceRef, '\0', sizeof lastServiceRef) != nullptr);
    return 0;
}
