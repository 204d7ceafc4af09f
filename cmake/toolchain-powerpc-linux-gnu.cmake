# The receiver's processor (32-bit PowerPC, big-endian) with Debian's cross compiler, for
# testing under qemu-user: tools/cross/build.sh check. Needs an FPU, so not for the box itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)

set(TEZO_TARGET_SYSROOT /usr/powerpc-linux-gnu)
# qemu-user finds the target's dynamic loader and libraries through -L.
set(TEZO_QEMU_ARGS -L ${TEZO_TARGET_SYSROOT})

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-target-common.cmake)
