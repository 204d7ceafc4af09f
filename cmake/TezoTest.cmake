# tezo_add_test(NAME source... [LIBS lib...] [LABELS label...]): one GoogleTest binary registered with CTest.
if(TEZO_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()

# Tests find the broadcast samples and the project's own programs through these.
set(TEZO_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" CACHE PATH "Folder with the broadcast samples")

function(tezo_add_test name)
  if(NOT TEZO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    TEZO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TEZO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TEZO_SHARED_DIR="${TEZO_SHARED_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()
