// The parameters of the virtual receiver's control and audio routes, as the web server
// hands them over: four strings (zap sid and mux, setAudio language and channel), separated
// by line feeds.
#include <string>
#include <vector>

#include "box/web_control.h"
#include "box/web_enigma.h"
#include "fuzz/fuzz_targets.h"

int FuzzBoxControl(const uint8_t* data, size_t size)
{
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n' && fields.size() < 4)
            fields.emplace_back();
        else
            fields.back() += char(data[i]);
    }
    fields.resize(4);

    int serviceId = -2, mux = -2;
    if (ParseZapParameters(fields[0], fields[1], &serviceId, &mux))
        FUZZ_CHECK(serviceId >= 0 && serviceId <= 0xFFFF && mux >= -1);
    int pid = -1, channel = -1;
    if (ParseAudioParameters(fields[2], fields[3], &pid, &channel))
        FUZZ_CHECK(pid >= 0 && pid <= 0x1FFF && channel >= 0 && channel <= 2);
    return 0;
}
