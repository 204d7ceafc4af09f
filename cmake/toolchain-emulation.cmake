# Runs a receiver build's programs on this machine under qemu-user (no binfmt_misc here):
#   target/run   the tests' emulator; it tells them where the worker and the virtual receiver are
#   target/Tezo  a wrapper that starts the PowerPC Tezo under qemu. Copied or linked to a root's
#                var/bin/Tezo it is what the daemon's "/var/bin/Tezo -nodaemon &" runs, and
#                "-0 $0" keeps the name it was started by as the program's argv[0].
# End-to-end tests start the worker from TEZO_WORKER_BINARY and the virtual receiver from
# TEZO_BOX_BINARY when these are set (tests/support/programs.h).
find_program(TEZO_QEMU qemu-ppc NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TEZO_BOX_BINARY "" CACHE FILEPATH "The host's virtual receiver (tezo-box) for the end-to-end tests")

set(tezo_target_dir ${CMAKE_BINARY_DIR}/target)
string(REPLACE ";" " " tezo_qemu_args "${TEZO_QEMU_ARGS}")
# qemu under the name Tezo: the process list, and with it killall, sees the worker as Tezo.
file(MAKE_DIRECTORY ${tezo_target_dir}/qemu)
file(CREATE_LINK ${TEZO_QEMU} ${tezo_target_dir}/qemu/Tezo SYMBOLIC)

set(tezo_executable_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
file(GENERATE OUTPUT ${tezo_target_dir}/Tezo CONTENT "#!/bin/sh
# The receiver build of Tezo under emulation, keeping the name it was started by.
exec \"${tezo_target_dir}/qemu/Tezo\" ${tezo_qemu_args} -0 \"$0\" \"$<TARGET_FILE:Tezo>\" \"$@\"
" FILE_PERMISSIONS ${tezo_executable_permissions})

# Test cases that cannot pass under emulation (the toolchain files say why) are left out.
string(REPLACE ";" ":" tezo_skipped_tests "${TEZO_EMULATION_SKIPPED_TESTS}")
set(tezo_filter_export "")
if(tezo_skipped_tests)
  set(tezo_filter_export "GTEST_FILTER=\"-${tezo_skipped_tests}\"\nexport GTEST_FILTER\n")
endif()
# Whole test programs left out; tools/cross/build.sh hands this to ctest -E.
string(REPLACE ";" "|" tezo_skipped_programs "${TEZO_EMULATION_SKIPPED_PROGRAMS}")
if(tezo_skipped_programs)
  file(WRITE ${tezo_target_dir}/skipped-programs "^(${tezo_skipped_programs})$")
else()
  file(REMOVE ${tezo_target_dir}/skipped-programs)
endif()

set(tezo_box_export "")
if(TEZO_BOX_BINARY)
  set(tezo_box_export "TEZO_BOX_BINARY=\"${TEZO_BOX_BINARY}\"\nexport TEZO_BOX_BINARY\n")
endif()
file(GENERATE OUTPUT ${tezo_target_dir}/run CONTENT "#!/bin/sh
# Runs one test program of the receiver build under emulation.
TEZO_WORKER_BINARY=\"${tezo_target_dir}/Tezo\"
export TEZO_WORKER_BINARY
${tezo_filter_export}${tezo_box_export}exec \"${TEZO_QEMU}\" ${tezo_qemu_args} \"$@\"
" FILE_PERMISSIONS ${tezo_executable_permissions})
set(CMAKE_CROSSCOMPILING_EMULATOR ${tezo_target_dir}/run)
