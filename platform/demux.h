// The receiver's demultiplexer as the worker uses it. The backend follows the device path:
// a UNIX socket is the virtual receiver, a character device the driver's ioctls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#define TEZO_DEMUX_PATH "/dev/dvb/card0/demux0"

// Section filter flags.
enum {
    kDemuxCheckCrc = 1,
    kDemuxOneShot = 2,
    kDemuxImmediateStart = 4,
};

struct SectionFilterParams {
    uint16_t pid;
    uint8_t filter[16];
    uint8_t mask[16];
    uint32_t timeoutMs;
    uint32_t flags;
};

// Opens the demux device read-write: a descriptor, or -1 with errno set. The backend is
// chosen here, once; the calls below take only descriptors it returned, until DemuxClose.
int DemuxOpen();
// Requests: 0 on success, -1 with errno set on failure.
int DemuxSetBufferSize(int fd, unsigned long size);
int DemuxSetSectionFilter(int fd, const SectionFilterParams* params);
// Teletext PES filter: input from the frontend, output tapped to this descriptor,
// started at once.
int DemuxSetPesFilter(int fd, int pid);
int DemuxStop(int fd);
// The demultiplexer's system time counter (90 kHz) now: 0, or -1 with errno (a driver without
// the request answers an error). Asked on a descriptor of its own, without a running filter:
// on the virtual receiver that filter's unread data would be dropped.
int DemuxGetStc(int fd, uint64_t* stc);
// A plain read: one whole section; or, after a PES filter, the PES data queued up to `size`, as
// the driver's tap gives it (the virtual receiver's pieces of at most kDemuxPieceBytes each
// come whole, several to a read when `size` has room for them).
ssize_t DemuxRead(int fd, void* buffer, size_t size);
int DemuxClose(int fd);
