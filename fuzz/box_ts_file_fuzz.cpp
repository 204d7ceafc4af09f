// A transport stream file as the virtual receiver loads it: packet by packet with the
// resynchronisation after garbage, then the services read from its PAT and PMTs.
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "box/service_table.h"
#include "fuzz/fuzz_targets.h"
#include "ts/ts_file.h"

int FuzzBoxTsFile(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("fuzz-ts", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, data, size) == ssize_t(size));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    TsFileReader reader;
    FUZZ_CHECK(reader.Open(path));
    uint8_t packet[kTsPacketSize];
    size_t packets = 0;
    while (reader.Next(packet)) {
        FUZZ_CHECK(packet[0] == kTsSync);
        packets++;
    }
    FUZZ_CHECK(packets * kTsPacketSize + reader.TakeSkippedBytes() == size);

    MultiplexInfo multiplex;
    std::string error;
    if (ReadMultiplex(path, &multiplex, &error) == 0)
        for (const ServiceInfo& service : multiplex.services)
            FUZZ_CHECK(service.teletextPid >= -1 && service.teletextPid <= 0x1FFF);
    close(fd);
    return 0;
}
