// enigma's answers as the status probe reads them through wget: the PID list and the
// status page. The values remembered between probes start afresh for every input.
#include <cstring>
#include <string>

#include "daemon/enigma_status.h"
#include "daemon/status_probe.h"
#include "fuzz/fuzz_targets.h"

int FuzzPidList(const uint8_t* data, size_t size)
{
    const std::string answer(reinterpret_cast<const char*>(data), size);
    int teletextPid = -1, firstNumber = -1;
    const int result = ReadPidList(answer, &teletextPid, &firstNumber);
    FUZZ_CHECK(result == -1 || result == teletextPid || result == firstNumber);
    return 0;
}

int FuzzStatusPage(const uint8_t* data, size_t size)
{
    const std::string answer(reinterpret_cast<const char*>(data), size);
    ForgetLastStatus();
    lastVideoFormat = kPictureFormat4x3;
    int recording = 0, videoFormat = kPictureFormat4x3, teletextPid = -1, serviceId = -1, mode = -1;
    StatusValues values = {&recording, &videoFormat, &teletextPid, &serviceId, &mode};
    ReadStatusPage(answer, &values);
    FUZZ_CHECK(recording == 0 || recording == 1);
    FUZZ_CHECK(videoFormat == kPictureFormat4x3 || videoFormat == kPictureFormat16x9);
    FUZZ_CHECK(memchr(lastServiceRef, '\0', sizeof lastServiceRef) != nullptr);
    return 0;
}
