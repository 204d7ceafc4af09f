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

# tezo_sources_of(VAR target...): the targets' own sources as absolute paths, for a test that
# compiles them itself with other flags (ThreadSanitizer). The targets must be defined already.
function(tezo_sources_of var)
  set(paths)
  foreach(target ${ARGN})
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      list(APPEND paths ${path})
    endforeach()
  endforeach()
  set(${var} ${paths} PARENT_SCOPE)
endfunction()
