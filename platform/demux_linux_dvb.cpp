// Today's Linux DVB demux API (linux/dvb/dmx.h), mapped onto the requests the worker makes.
#include <cstring>
#include <linux/dvb/dmx.h>
#include <sys/ioctl.h>

#include "platform/demux_backends.h"

// With the values equal, SectionFilterParams::flags can be passed through unchanged in
// LinuxDvbDemuxSetSectionFilter.
static_assert(kDemuxCheckCrc == DMX_CHECK_CRC && kDemuxOneShot == DMX_ONESHOT &&
                  kDemuxImmediateStart == DMX_IMMEDIATE_START,
              "the section filter flags keep their values on this API");

int LinuxDvbDemuxSetBufferSize(int fd, unsigned long size)
{
    // The size goes as the ioctl argument value, not through a pointer.
    return ioctl(fd, DMX_SET_BUFFER_SIZE, size) < 0 ? -1 : 0;
}

int LinuxDvbDemuxSetSectionFilter(int fd, const SectionFilterParams* params)
{
    dmx_sct_filter_params record;
    // Zeroing leaves the filter's mode bytes at 0, since params carries only filter and mask.
    memset(&record, 0, sizeof record);
    record.pid = params->pid;
    // DMX_FILTER_SIZE bytes are copied from each array, which assumes params->filter and
    // params->mask hold at least that many.
    memcpy(record.filter.filter, params->filter, DMX_FILTER_SIZE);
    memcpy(record.filter.mask, params->mask, DMX_FILTER_SIZE);
    record.timeout = params->timeoutMs;
    record.flags = params->flags;
    return ioctl(fd, DMX_SET_FILTER, &record) < 0 ? -1 : 0;
}

// The teletext PES types of this API feed the decoder; a tap of any PID is DMX_PES_OTHER.
int LinuxDvbDemuxSetPesFilter(int fd, int pid)
{
    dmx_pes_filter_params record;
    memset(&record, 0, sizeof record);
    // The cast keeps only the low 16 bits of pid.
    record.pid = uint16_t(pid);
    record.input = DMX_IN_FRONTEND;
    record.output = DMX_OUT_TAP;
    record.pes_type = DMX_PES_OTHER;
    record.flags = DMX_IMMEDIATE_START;
    return ioctl(fd, DMX_SET_PES_FILTER, &record) < 0 ? -1 : 0;
}

int LinuxDvbDemuxStop(int fd)
{
    return ioctl(fd, DMX_STOP) < 0 ? -1 : 0;
}

int LinuxDvbDemuxGetStc(int fd, uint64_t* stc)
{
    dmx_stc record;
    memset(&record, 0, sizeof record);
    // On failure errno comes from ioctl, and *stc is left untouched.
    if (ioctl(fd, DMX_GET_STC, &record) < 0)
        return -1;
    *stc = record.stc / (record.base == 0 ? 1 : record.base);
    // As in the legacy driver, the count is divided by base, with base 0 treated as 1.
    return 0;
}
