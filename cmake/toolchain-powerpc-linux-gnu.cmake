# The receiver's processor (32-bit PowerPC, big-endian) with Debian's cross compiler, for
# testing under qemu-user: tools/cross/build.sh check. Needs an FPU, so not for the box itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)

# 64-bit file offsets, inode numbers and time, as musl has them on the box: with 32-bit ones
# glibc's readdir and stat fail (EOVERFLOW) on this machine's large inode numbers.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")

set(TEZO_TARGET_SYSROOT /usr/powerpc-linux-gnu)
# qemu-user finds the target's dynamic loader and libraries through -L.
set(TEZO_QEMU_ARGS -L ${TEZO_TARGET_SYSROOT})

# Tests that glibc for PowerPC cannot pass under qemu-user 7.2; the box's build, with musl,
# runs them:
# - glibc cancels a thread that waits in a system call by unwinding from the signal handler,
#   and libgcc's unwinder aborts on qemu's signal frames: the acquisition and on-air search
#   tests cancel the reading thread at unpredictable points, and the worker cancels its
#   threads at every zap and stop, so the end-to-end tests that go past the first subtitle
#   abort it;
# - glibc's posix_spawn learns of a failed exec through memory shared with a vfork child,
#   and qemu runs that child as a fork.
set(TEZO_EMULATION_SKIPPED_PROGRAMS teletext_acquisition_test on_air_search_test e2e_service_test
  e2e_control_test e2e_dvb_test)
set(TEZO_EMULATION_SKIPPED_TESTS
  Renderer.RenderThreadShowsThePageAndStopsCleanly
  RealAir.ServicesSharingATeletextPidKeepTheirOwnPage
  BroadcastCharacters.ItalianAndCzechPagesAreDrawnWithTheirAccents
  EnigmaFaults.SubtitlesReturnWithinTwoCyclesAfterAGarbageStatusPage
  StatusProbeTest.MissingWgetIsACommandThatCannotStart)

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-target-common.cmake)
