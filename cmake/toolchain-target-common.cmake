# What both receiver toolchains share: where the target's own libraries are found (the
# compiler's sysroot and TEZO_TARGET_PREFIX, where tools/cross/build-target-libs.sh puts
# FreeType and GoogleTest), which parts of the project exist for the box, and how the tests
# run under qemu-user.
set(CMAKE_FIND_ROOT_PATH ${TEZO_TARGET_SYSROOT} ${TEZO_TARGET_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers for the target only: a host library found here would not link.
set(ENV{PKG_CONFIG_LIBDIR} "${TEZO_TARGET_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TEZO_TARGET_PREFIX TEZO_TOOLCHAIN_DIR)

# The virtual receiver and the host tools need host libraries; the box has none of them.
set(TEZO_BUILD_BOX OFF CACHE BOOL "Build the virtual receiver and the host-only tools")

# What qemu-user 7.2 itself lacks: it answers ioctl requests it does not know, the receiver
# driver's among them, with ENOSYS where a kernel says ENOTTY; and it refuses
# PR_SET_CHILD_SUBREAPER, so a test cannot collect the exit status of a worker that the
# daemon's shell left behind.
list(APPEND TEZO_EMULATION_SKIPPED_TESTS DemuxDevice.ACharacterDeviceGetsTheDriversIoctls
  WorkerSignals.UserSignalTwoToDaemonAndWorkerRestartsWithTheSettingsReadAgain
  EnigmaFaults.RestartThroughTheDaemonLeavesExactlyOneWorker)
# Subtitles measured against the picture's clock to a tenth of a second: an emulated worker is
# many times slower than the box's processor, so its timing says nothing of the box's.
list(APPEND TEZO_EMULATION_SKIPPED_PROGRAMS e2e_timing_test)

set(CMAKE_PROJECT_Tezo_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/toolchain-emulation.cmake)
