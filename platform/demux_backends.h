// The demultiplexer backends behind platform/demux.h, one per kind of device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "platform/demux.h"

// The virtual receiver: a SOCK_SEQPACKET connection speaking platform/demux_protocol.h.
int SocketDemuxConnect(const char* path);
int SocketDemuxSetBufferSize(int fd, unsigned long size);
int SocketDemuxSetSectionFilter(int fd, const SectionFilterParams* params);
int SocketDemuxSetPesFilter(int fd, int pid);
int SocketDemuxStop(int fd);
int SocketDemuxGetStc(int fd, uint64_t* stc);
ssize_t SocketDemuxRead(int fd, void* buffer, size_t size);
// A PES filter's read: the pieces queued, end to end, as many as fit whole (at least one).
ssize_t SocketDemuxReadPieces(int fd, void* buffer, size_t size);

// The receiver's own driver generation: its request codes and parameter records.
int LegacyDemuxSetBufferSize(int fd, unsigned long size);
int LegacyDemuxSetSectionFilter(int fd, const SectionFilterParams* params);
int LegacyDemuxSetPesFilter(int fd, int pid);
int LegacyDemuxStop(int fd);
int LegacyDemuxGetStc(int fd, uint64_t* stc);

// Today's Linux DVB API (linux/dvb/dmx.h), for boxes with a current kernel.
int LinuxDvbDemuxSetBufferSize(int fd, unsigned long size);
int LinuxDvbDemuxSetSectionFilter(int fd, const SectionFilterParams* params);
int LinuxDvbDemuxSetPesFilter(int fd, int pid);
int LinuxDvbDemuxStop(int fd);
int LinuxDvbDemuxGetStc(int fd, uint64_t* stc);
