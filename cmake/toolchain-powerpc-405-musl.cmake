# The box itself: PowerPC 405 without FPU, soft float, musl, linked statically, with the
# toolchain that tools/cross/build-toolchain.sh builds once into TEZO_TOOLCHAIN_DIR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

if(NOT TEZO_TOOLCHAIN_DIR)
  if(DEFINED ENV{TEZO_TOOLCHAIN_DIR})
    set(TEZO_TOOLCHAIN_DIR $ENV{TEZO_TOOLCHAIN_DIR})
  else()
    set(TEZO_TOOLCHAIN_DIR /var/cache/tezo-toolchain/powerpc-linux-musl-405)
  endif()
endif()
set(CMAKE_C_COMPILER ${TEZO_TOOLCHAIN_DIR}/bin/powerpc-linux-musl-gcc)
set(CMAKE_CXX_COMPILER ${TEZO_TOOLCHAIN_DIR}/bin/powerpc-linux-musl-g++)
set(TEZO_TARGET_SYSROOT ${TEZO_TOOLCHAIN_DIR}/powerpc-linux-musl)

# Two 405 instructions stay out so that the tests under qemu 7.2 run the box's code: qemu
# computes the multiply-accumulate ones (maclhwu) wrongly, which moves FreeType's hinting by a
# pixel, and knows dlmzb (inline strlen) only on the 440. The box gains nothing measurable.
set(CMAKE_C_FLAGS_INIT "-mcpu=405 -msoft-float -mno-mulhw -mno-dlmzb")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=405 -msoft-float -mno-mulhw -mno-dlmzb")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The tests run on the box's processor, with the kernel release the box reports.
set(TEZO_QEMU_ARGS -cpu 405 -r 2.6.9)

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-target-common.cmake)
