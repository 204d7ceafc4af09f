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
// its one system call and no other to find out where it goes. A socket with a PES filter reads
// as the driver's tap does.
enum DescriptorKind : uint8_t { kDevice, kSocket, kSocketTap };
const int kTrackedDescriptors = 1024;
DescriptorKind kinds[kTrackedDescriptors];

DescriptorKind KindOf(int fd)
{
    return fd >= 0 && fd < kTrackedDescriptors ? kinds[fd] : kDevice;
}

bool IsSocket(int fd)
{
    return KindOf(fd) != kDevice;
}

int Track(int fd, DescriptorKind kind)
{
    if (fd < 0)
        return fd;
    if (fd >= kTrackedDescriptors) {
        close(fd);
        errno = EMFILE;
        return -1;
    }
    kinds[fd] = kind;
    return fd;
}

// What a filter request that succeeded makes of the socket's reads.
int Filtered(int fd, int result, DescriptorKind kind)
{
    if (result == 0)
        kinds[fd] = kind;
    return result;
}

}  // namespace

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
        return Track(SocketDemuxConnect(path.c_str()), kSocket);
    return Track(open(path.c_str(), O_RDWR | O_CLOEXEC), kDevice);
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
    return IsSocket(fd) ? Filtered(fd, SocketDemuxSetSectionFilter(fd, params), kSocket)
                        : DEVICE_REQUEST(SetSectionFilter)(fd, params);
}

int DemuxSetPesFilter(int fd, int pid)
{
    return IsSocket(fd) ? Filtered(fd, SocketDemuxSetPesFilter(fd, pid), kSocketTap)
                        : DEVICE_REQUEST(SetPesFilter)(fd, pid);
}

int DemuxStop(int fd)
{
    return IsSocket(fd) ? Filtered(fd, SocketDemuxStop(fd), kSocket) : DEVICE_REQUEST(Stop)(fd);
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
    switch (KindOf(fd)) {
    case kSocketTap:
        return SocketDemuxReadPieces(fd, buffer, size);
    case kSocket:
        return SocketDemuxRead(fd, buffer, size);
    default:
        return read(fd, buffer, size);
    }
}

int DemuxClose(int fd)
{
    if (fd >= 0 && fd < kTrackedDescriptors)
        kinds[fd] = kDevice;
    return close(fd);
}
