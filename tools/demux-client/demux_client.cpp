// A small client of the receiver's demultiplexer, through the same calls the worker makes:
//   tezo-demux-client section PID TABLE_ID [TIMEOUT_MS]   one section, checked and dumped
//   tezo-demux-client pes PID COUNT                       COUNT reads of 184 bytes
// TEZO_ROOT selects the receiver (a tezo-box root); on the box it is the real device.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/demux.h"
#include "ts/section_crc.h"

namespace {

void Dump(const uint8_t* data, size_t length)
{
    // Prints 16 bytes per line and ends the last line early, so 20 bytes give one line of 16 and
    // one of 4.
    for (size_t i = 0; i < length; i++)
        printf("%02x%s", data[i], (i % 16 == 15 || i + 1 == length) ? "\n" : " ");
}

int ReadSection(int fd, int pid, int tableId, unsigned timeoutMs)
{
    // Zero-initialised, so every filter and mask byte past the first stays zero and only the table
    // id byte is compared.
    SectionFilterParams params{};
    params.pid = uint16_t(pid);
    params.filter[0] = uint8_t(tableId);
    params.mask[0] = 0xFF;
    params.timeoutMs = timeoutMs;
    params.flags = kDemuxCheckCrc | kDemuxOneShot | kDemuxImmediateStart;
    if (DemuxSetBufferSize(fd, 65536) != 0 || DemuxSetSectionFilter(fd, &params) != 0) {
        perror("section filter");
        return 1;
    }
    uint8_t section[4096];
    const ssize_t length = DemuxRead(fd, section, sizeof section);
    if (length < 0) {
        printf("no section: %s\n", strerror(errno));
        return 1;
    }
    // MpegCrc32 over the whole section, its CRC field included, comes to zero when the section is
    // intact.
    printf("section: table 0x%02x, %zd bytes, CRC %s\n", section[0], length,
           MpegCrc32(section, size_t(length)) == 0 ? "good" : "bad");
    Dump(section, size_t(length));
    DemuxStop(fd);
    return 0;
}

int ReadPes(int fd, int pid, long count)
{
    if (DemuxSetBufferSize(fd, 65536) != 0 || DemuxSetPesFilter(fd, pid) != 0) {
        perror("PES filter");
        return 1;
    }
    uint8_t block[184];
    for (long i = 0; i < count; i++) {
        const ssize_t length = DemuxRead(fd, block, sizeof block);
        if (length < 0) {
            printf("read failed: %s\n", strerror(errno));
            return 1;
        }
        printf("%zd bytes:", length);
        // The 184-byte block holds four 46-byte data units; the first two bytes of each, its id
        // and length, are shown. A short read shows only the whole units it holds.
        for (ssize_t slot = 0; slot + 46 <= length; slot += 46)
            printf(" [%02x %02x]", block[slot], block[slot + 1]);
        printf("\n");
    }
    DemuxStop(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A section request takes an optional fifth argument and ignores any more, while a PES request
    // needs exactly four.
    const bool section = argc >= 4 && strcmp(argv[1], "section") == 0;
    const bool pes = argc == 4 && strcmp(argv[1], "pes") == 0;
    if (!section && !pes) {
        fprintf(stderr,
                "usage: tezo-demux-client section PID TABLE_ID [TIMEOUT_MS]\n"
                "       tezo-demux-client pes PID COUNT\n");
        return 2;
    }
    const int fd = DemuxOpen();
    if (fd < 0) {
        perror("open demux");
        return 1;
    }
    // Base 0 accepts decimal, 0x hex or leading-zero octal, so "0x1FF" and "511" name the same
    // PID.
    const int pid = int(strtol(argv[2], nullptr, 0));
    // With no TIMEOUT_MS given, the section read waits 5000 ms.
    const int result = section ? ReadSection(fd, pid, int(strtol(argv[3], nullptr, 0)),
                                             argc > 4 ? unsigned(strtoul(argv[4], nullptr, 0)) : 5000)
                               : ReadPes(fd, pid, strtol(argv[3], nullptr, 0));
    DemuxClose(fd);
    return result;
}
