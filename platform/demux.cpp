// The demultiplexer entry points: each request goes to the backend that the descriptor's
// kind calls for, so the worker never knows whether it runs on the box or beside tezo-box.
#include "platform/demux.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/demux_backends.h"
#include "platform/paths.h"

namespace {

bool IsSocket(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

#ifdef TEZO_LINUX_DVB_API
#define DEVICE_REQUEST(name) LinuxDvbDemux##name
#else
#define DEVICE_REQUEST(name) LegacyDemux##name
#endif

int DemuxOpen()
{
    const std::string path = RootedPath(TEZO_DEMUX_PATH);
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
        return SocketDemuxConnect(path.c_str());
    return open(path.c_str(), O_RDWR | O_CLOEXEC);
}

int DemuxSetBufferSize(int fd, unsigned long size)
{
    return IsSocket(fd) ? SocketDemuxSetBufferSize(fd, size) : DEVICE_REQUEST(SetBufferSize)(fd, size);
}

int DemuxSetSectionFilter(int fd, const SectionFilterParams* params)
{
    if (params == nullptr) {
        errno = EFAULT;
        return -1;
    }
    return IsSocket(fd) ? SocketDemuxSetSectionFilter(fd, params)
                        : DEVICE_REQUEST(SetSectionFilter)(fd, params);
}

int DemuxSetPesFilter(int fd, int pid)
{
    return IsSocket(fd) ? SocketDemuxSetPesFilter(fd, pid) : DEVICE_REQUEST(SetPesFilter)(fd, pid);
}

int DemuxStop(int fd)
{
    return IsSocket(fd) ? SocketDemuxStop(fd) : DEVICE_REQUEST(Stop)(fd);
}

ssize_t DemuxRead(int fd, void* buffer, size_t size)
{
    return IsSocket(fd) ? SocketDemuxRead(fd, buffer, size) : read(fd, buffer, size);
}

int DemuxClose(int fd)
{
    return close(fd);
}
