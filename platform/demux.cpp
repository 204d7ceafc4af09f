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

// The backend of every descriptor DemuxOpen returned, chosen there once: a read then costs
// its one system call and no other to find out where it goes.
const int kTrackedDescriptors = 1024;
bool socketDescriptor[kTrackedDescriptors];

bool IsSocket(int fd)
{
    return fd >= 0 && fd < kTrackedDescriptors && socketDescriptor[fd];
}

int Track(int fd, bool isSocket)
{
    if (fd < 0)
        return fd;
    if (fd >= kTrackedDescriptors) {
        close(fd);
        errno = EMFILE;
        return -1;
    }
    socketDescriptor[fd] = isSocket;
    return fd;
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
        return Track(SocketDemuxConnect(path.c_str()), true);
    return Track(open(path.c_str(), O_RDWR | O_CLOEXEC), false);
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

int DemuxGetStc(int fd, uint64_t* stc)
{
    if (stc == nullptr) {
        errno = EFAULT;
        return -1;
    }
    return IsSocket(fd) ? SocketDemuxGetStc(fd, stc) : DEVICE_REQUEST(GetStc)(fd, stc);
}

ssize_t DemuxRead(int fd, void* buffer, size_t size)
{
    return IsSocket(fd) ? SocketDemuxRead(fd, buffer, size) : read(fd, buffer, size);
}

int DemuxClose(int fd)
{
    if (fd >= 0 && fd < kTrackedDescriptors)
        socketDescriptor[fd] = false;
    return close(fd);
}
