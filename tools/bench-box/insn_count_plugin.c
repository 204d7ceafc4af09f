/* A qemu-user plugin (API version 1) that counts, per guest thread, the guest instructions run,
 * the system calls made and the wake-ups (returns from calls that may sleep), for the box-cost
 * benchmark. Loaded as: qemu-ppc -plugin tezo_insn_count.so,out=FILE[,period=MS] PROGRAM...
 *
 * Every `period` ms (default 1000; 0: none) it appends a snapshot of all threads' running
 * totals to FILE; a thread that calls exit or execve, and every thread at the process's end,
 * appends its final line. Lines, times in CLOCK_MONOTONIC milliseconds:
 *   T <ms> <pid> <tid> <instructions> <syscalls> <wakeups>
 *   C <ms> <pid> <tid> <syscall number> <calls> <wakeups>      (one per number used)
 *   F <ms> <pid> <tid> <instructions> <syscalls> <wakeups>     (final)
 * In qemu-user each guest thread is a host thread with the same id, so the host's gettid()
 * names the guest thread. A forked child starts its own table (its counts begin at the fork)
 * and has no snapshots, only final lines. The syscall numbers are 32-bit PowerPC's.
 *
 * Debian's qemu-user ships no plugin header; the few declarations used are below, as in
 * qemu 7.2's qemu-plugin.h. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define QEMU_PLUGIN_EXPORT __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;

typedef struct qemu_info_t {
    const char* target_name;
    struct {
        int min;
        int cur;
    } version;
    bool system_emulation;
    union {
        struct {
            int smp_vcpus;
            int max_vcpus;
        } system;
    };
} qemu_info_t;

struct qemu_plugin_tb;

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };

typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_syscall_cb_t)(qemu_plugin_id_t id, unsigned int vcpu_index, int64_t num, uint64_t a1,
                                              uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6,
                                              uint64_t a7, uint64_t a8);
typedef void (*qemu_plugin_vcpu_syscall_ret_cb_t)(qemu_plugin_id_t id, unsigned int vcpu_idx, int64_t num, int64_t ret);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_syscall_cb_t cb);
void qemu_plugin_register_vcpu_syscall_ret_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_syscall_ret_cb_t cb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
void qemu_plugin_outs(const char* string);

QEMU_PLUGIN_EXPORT int qemu_plugin_version = 1;

enum {
    kMaxThreads = 256,
    kSyscallNumbers = 512,
    kSnapshotLine = 96,
};

/* 32-bit PowerPC system call numbers that the counts treat apart. */
enum {
    kExit = 1,
    kRead = 3,
    kWaitpid = 7,
    kExecve = 11,
    kPause = 29,
    kSigsuspend = 72,
    kSelect = 82,
    kWait4 = 114,
    kNewSelect = 142,
    kReadv = 145,
    kNanosleep = 162,
    kPoll = 167,
    kRtSigtimedwait = 176,
    kRtSigsuspend = 178,
    kFutex = 221,
    kEpollWait = 238,
    kClockNanosleep = 248,
    kMqTimedreceive = 265,
    kWaitid = 272,
    kPselect6 = 280,
    kPpoll = 281,
    kEpollPwait = 303,
    kAccept = 330,
    kRecv = 336,
    kRecvfrom = 337,
    kRecvmsg = 342,
    kRecvmmsg = 343,
    kAccept4 = 344,
    kMsgrcv = 401,
    kClockNanosleepTime64 = 407,
    kPselect6Time64 = 413,
    kPpollTime64 = 414,
    kRecvmmsgTime64 = 417,
    kRtSigtimedwaitTime64 = 421,
    kFutexTime64 = 422,
    kEpollPwait2 = 441,
    kFutexWaitv = 449,
};

struct ThreadCounts {
    int pid;
    int tid;
    uint64_t instructions;
    uint64_t syscalls;
    uint64_t wakeups;
    uint64_t calls[kSyscallNumbers];
    uint64_t callWakeups[kSyscallNumbers];
    bool mayHaveSlept; /* set at a call's entry, read at its return */
};

static struct ThreadCounts threads[kMaxThreads];
static int threadCount;
static bool tableFull;
static pthread_mutex_t tableLock = PTHREAD_MUTEX_INITIALIZER;
static __thread struct ThreadCounts* self;
static int outFd = -1;
static unsigned periodMs = 1000;

/* Single writer per counter (its thread), one reader (the snapshot thread): relaxed atomics
 * keep the 64-bit values whole. */
static void Add(uint64_t* counter, uint64_t amount)
{
    __atomic_store_n(counter, __atomic_load_n(counter, __ATOMIC_RELAXED) + amount, __ATOMIC_RELAXED);
}

static uint64_t Get(const uint64_t* counter)
{
    return __atomic_load_n(counter, __ATOMIC_RELAXED);
}

static uint64_t NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
}

static struct ThreadCounts* Self(void)
{
    if (self != NULL)
        return self;
    static struct ThreadCounts overflow; /* shared, uncounted, once the table is full */
    pthread_mutex_lock(&tableLock);
    if (threadCount < kMaxThreads) {
        self = &threads[threadCount];
        memset(self, 0, sizeof *self);
        self->pid = getpid();
        self->tid = (int)syscall(SYS_gettid);
        __atomic_store_n(&threadCount, threadCount + 1, __ATOMIC_RELEASE);
    } else {
        if (!tableFull)
            qemu_plugin_outs("tezo_insn_count: more threads than the table holds; the rest are not counted\n");
        tableFull = true;
        self = &overflow;
    }
    pthread_mutex_unlock(&tableLock);
    return self;
}

/* Appends `text` with one write, so lines of processes sharing the file do not interleave. */
static void Emit(const char* text, size_t length)
{
    if (outFd >= 0 && length > 0 && write(outFd, text, length) < 0)
        return; /* a lost snapshot only widens the next interval */
}

/* Appends one line to out[used..room) when it fits whole; returns the new length. */
static size_t AppendLine(char* out, size_t used, size_t room, const char* line)
{
    const size_t length = strlen(line);
    if (used + length >= room)
        return used;
    memcpy(out + used, line, length);
    return used + length;
}

static size_t FormatThread(char* out, size_t room, char kind, uint64_t ms, const struct ThreadCounts* t)
{
    char line[kSnapshotLine];
    snprintf(line, sizeof line, "%c %llu %d %d %llu %llu %llu\n", kind, (unsigned long long)ms, t->pid, t->tid,
             (unsigned long long)Get(&t->instructions), (unsigned long long)Get(&t->syscalls),
             (unsigned long long)Get(&t->wakeups));
    size_t used = AppendLine(out, 0, room, line);
    for (int number = 0; number < kSyscallNumbers; ++number) {
        const uint64_t calls = Get(&t->calls[number]);
        if (calls == 0)
            continue;
        snprintf(line, sizeof line, "C %llu %d %d %d %llu %llu\n", (unsigned long long)ms, t->pid, t->tid, number,
                 (unsigned long long)calls, (unsigned long long)Get(&t->callWakeups[number]));
        used = AppendLine(out, used, room, line);
    }
    return used;
}

static void EmitThread(char kind, const struct ThreadCounts* t)
{
    char text[kSnapshotLine * 64];
    Emit(text, FormatThread(text, sizeof text, kind, NowMs(), t));
}

static void EmitAll(char kind)
{
    const int count = __atomic_load_n(&threadCount, __ATOMIC_ACQUIRE);
    const size_t room = (size_t)count * kSnapshotLine * 64 + 1;
    char* text = malloc(room);
    if (text == NULL)
        return;
    const uint64_t ms = NowMs();
    size_t used = 0;
    for (int i = 0; i < count; ++i)
        used += FormatThread(text + used, room - used, kind, ms, &threads[i]);
    Emit(text, used);
    free(text);
}

static void* Snapshots(void* unused)
{
    (void)unused;
    const struct timespec period = {periodMs / 1000, (long)(periodMs % 1000) * 1000000L};
    for (;;) {
        nanosleep(&period, NULL);
        EmitAll('T');
    }
    return NULL;
}

/* qemu's signal handler expects a guest thread: the snapshot thread takes no signal. */
static bool StartSnapshots(void)
{
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t snapshotter;
    const int result = pthread_create(&snapshotter, NULL, Snapshots, NULL);
    pthread_sigmask(SIG_SETMASK, &before, NULL);
    if (result != 0)
        fprintf(stderr, "tezo_insn_count: cannot start the snapshot thread\n");
    return result == 0;
}

static void OnBlock(unsigned int vcpu, void* instructions)
{
    (void)vcpu;
    Add(&Self()->instructions, (uint64_t)(uintptr_t)instructions);
}

/* Counted when the block is entered: exact unless a fault leaves it half run. */
static void OnTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb)
{
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_cb(tb, OnBlock, QEMU_PLUGIN_CB_NO_REGS,
                                         (void*)(uintptr_t)qemu_plugin_tb_n_insns(tb));
}

/* A read can sleep only on a descriptor that blocks and is not a file or a disk. */
static bool BlockingStream(uint64_t fd)
{
    const int flags = fcntl((int)fd, F_GETFL);
    struct stat status;
    if (flags < 0 || (flags & O_NONBLOCK) != 0 || fstat((int)fd, &status) != 0)
        return false;
    return !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode) && !S_ISDIR(status.st_mode);
}

static bool FutexWaits(uint64_t op)
{
    switch (op & 0x7f) { /* less FUTEX_PRIVATE_FLAG and FUTEX_CLOCK_REALTIME */
    case 0:              /* FUTEX_WAIT */
    case 6:              /* FUTEX_LOCK_PI */
    case 9:              /* FUTEX_WAIT_BITSET */
    case 11:             /* FUTEX_WAIT_REQUEUE_PI */
    case 13:             /* FUTEX_LOCK_PI2 */
        return true;
    default:
        return false;
    }
}

/* Whether the call may sleep, from its number and arguments; 0x40 is MSG_DONTWAIT. */
static bool MaySleep(int64_t number, uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4)
{
    switch (number) {
    case kRead:
    case kReadv:
    case kAccept:
        return BlockingStream(a1);
    case kRecv:
    case kRecvfrom:
    case kAccept4:
        return BlockingStream(a1) && (number == kAccept4 || (a4 & 0x40) == 0);
    case kRecvmsg:
        return BlockingStream(a1) && (a3 & 0x40) == 0;
    case kRecvmmsg:
    case kRecvmmsgTime64:
        return BlockingStream(a1) && (a4 & 0x40) == 0;
    case kPoll:
        return (int32_t)a3 != 0;
    case kWait4:
    case kWaitpid:
        return (a3 & 1) == 0; /* WNOHANG */
    case kWaitid:
        return (a4 & 1) == 0;
    case kFutex:
    case kFutexTime64:
        return FutexWaits(a2);
    case kPause:
    case kSigsuspend:
    case kSelect:
    case kNewSelect:
    case kNanosleep:
    case kRtSigtimedwait:
    case kRtSigsuspend:
    case kEpollWait:
    case kClockNanosleep:
    case kMqTimedreceive:
    case kPselect6:
    case kPpoll:
    case kEpollPwait:
    case kMsgrcv:
    case kClockNanosleepTime64:
    case kPselect6Time64:
    case kPpollTime64:
    case kRtSigtimedwaitTime64:
    case kEpollPwait2:
    case kFutexWaitv:
        return true;
    default:
        return false;
    }
}

static void OnSyscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t number, uint64_t a1, uint64_t a2, uint64_t a3,
                      uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8)
{
    (void)id, (void)vcpu, (void)a5, (void)a6, (void)a7, (void)a8;
    struct ThreadCounts* t = Self();
    Add(&t->syscalls, 1);
    if (number >= 0 && number < kSyscallNumbers)
        Add(&t->calls[number], 1);
    t->mayHaveSlept = MaySleep(number, a1, a2, a3, a4);
    /* Neither returns when it works: the thread's last word is now. */
    if (number == kExit || number == kExecve)
        EmitThread('F', t);
}

/* A call that may sleep slept unless it failed at once: only an interrupted or timed-out wait
 * (EINTR 4, ETIMEDOUT 110, as PowerPC numbers them) fails after sleeping. An emulator's ENOSYS
 * for a call the kernel lacks, EAGAIN of a futex whose word changed, EINVAL... return at once. */
static bool Slept(int64_t result)
{
    return result >= 0 || result == -4 || result == -110;
}

static void OnSyscallReturn(qemu_plugin_id_t id, unsigned int vcpu, int64_t number, int64_t result)
{
    (void)id, (void)vcpu;
    struct ThreadCounts* t = Self();
    const bool mayHaveSlept = t->mayHaveSlept;
    t->mayHaveSlept = false;
    if (!mayHaveSlept || !Slept(result))
        return;
    Add(&t->wakeups, 1);
    if (number >= 0 && number < kSyscallNumbers)
        Add(&t->callWakeups[number], 1);
}

static void OnExit(qemu_plugin_id_t id, void* unused)
{
    (void)id, (void)unused;
    EmitAll('F');
}

/* The child of a fork is one thread: its table starts afresh with it. */
static void AfterForkInChild(void)
{
    threadCount = 0;
    tableFull = false;
    self = NULL;
    pthread_mutex_init(&tableLock, NULL);
}

static bool TakeArgument(const char* argument)
{
    if (strncmp(argument, "out=", 4) == 0) {
        outFd = open(argument + 4, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        return outFd >= 0;
    }
    if (strncmp(argument, "period=", 7) == 0) {
        char* end = NULL;
        const unsigned long value = strtoul(argument + 7, &end, 10);
        periodMs = (unsigned)value;
        return *end == '\0' && value <= 3600000ul;
    }
    return false;
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv)
{
    if (info->system_emulation || strcmp(info->target_name, "ppc") != 0) {
        fprintf(stderr, "tezo_insn_count: for qemu-ppc (user mode) only, not %s\n", info->target_name);
        return -1;
    }
    for (int i = 0; i < argc; ++i) {
        if (!TakeArgument(argv[i])) {
            fprintf(stderr, "tezo_insn_count: cannot use argument \"%s\" (out=FILE, period=MS)\n", argv[i]);
            return -1;
        }
    }
    if (outFd < 0) {
        fprintf(stderr, "tezo_insn_count: needs out=FILE\n");
        return -1;
    }
    pthread_atfork(NULL, NULL, AfterForkInChild);
    if (periodMs > 0 && !StartSnapshots())
        return -1;
    qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
    qemu_plugin_register_vcpu_syscall_cb(id, OnSyscall);
    qemu_plugin_register_vcpu_syscall_ret_cb(id, OnSyscallReturn);
    qemu_plugin_register_atexit_cb(id, OnExit, NULL);
    return 0;
}
