# The include check (tools/include-check): lists every library of the project with its sources
# once all folders are read, and registers the check and the checker's own test with CTest.
function(tezo_targets_below var dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    tezo_targets_below(below ${subdir})
    list(APPEND targets ${below})
  endforeach()
  set(${var} ${targets} PARENT_SCOPE)
endfunction()

function(tezo_write_library_list path)
  tezo_targets_below(targets ${CMAKE_SOURCE_DIR})
  set(text "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "_LIBRARY$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      set(sources "")
    endif()
    # Generated object lists and the like are no files of ours.
    list(FILTER sources EXCLUDE REGEX "^\\$<")
    string(APPEND text "${target}\t${dir}\t${sources}\n")
  endforeach()
  file(GENERATE OUTPUT ${path} CONTENT "${text}")
endfunction()

if(TEZO_BUILD_TESTS)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    tezo_write_library_list(${CMAKE_BINARY_DIR}/include-check/libraries.txt)
    add_test(NAME include_check COMMAND ${Python3_EXECUTABLE}
      ${CMAKE_SOURCE_DIR}/tools/include-check/include_check.py
      --libraries ${CMAKE_BINARY_DIR}/include-check/libraries.txt
      --table ${CMAKE_SOURCE_DIR}/docs/architecture.md --root ${CMAKE_SOURCE_DIR})
    add_test(NAME include_check_test COMMAND ${Python3_EXECUTABLE}
      ${CMAKE_SOURCE_DIR}/tools/include-check/include_check_test.py)
  endif()
endif()
