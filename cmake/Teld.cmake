# Helpers shared by every CMakeLists.txt of the tree.
#
#   teld_library([SOURCES extra...] [LIBS system-libs...])
#     Makes the library of the current directory under src/ from every *.cpp
#     and *.c in it (not in subdirectories). The target name is the path below
#     src/ with "/" turned into "_" (src/checker/core/utils -> checker_core_utils)
#     and is returned in TELD_TARGET. Headers are included from src/.
#
#   teld_test([SOURCES extra...] [LABELS ...] [UNITY] [NO_PCH])
#     Makes one GoogleTest executable of every *.cpp in the current directory
#     under tests/, linked with every library, and registers its tests.
#     Every test file is compiled with GoogleTest and GoogleMock already
#     included from one precompiled header shared by all test executables;
#     NO_PCH leaves it out for a directory that cannot take it.
#     UNITY compiles the directory's files in unity batches: TELD_UNITY_BATCH
#     files are included into one generated translation unit, so what they
#     share (headers, inline functions, templates) is compiled once per batch
#     instead of once per file. Files of a batch share one anonymous namespace
#     and one set of file-local names, macros and using-directives, so a
#     directory asks for it only when its files keep clear of each other
#     (no two define the same file-local helper, and no helper of one would
#     overload another's). A directory is compiled file by file by default:
#     a new file or directory never breaks the build this way.
#     -DTELD_UNITY=OFF turns batching off for the whole tree, to check that
#     every file compiles on its own.
#
#   teld_benchmark(NAME SOURCES...)
#     A Google Benchmark executable linked with every library.

define_property(GLOBAL PROPERTY TELD_LIBRARIES
  BRIEF_DOCS "libraries of the tree" FULL_DOCS "libraries of the tree")

function(_teld_name_from_dir root out)
  file(RELATIVE_PATH _rel ${root} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _name "${_rel}")
  set(${out} ${_name} PARENT_SCOPE)
endfunction()

# Compiles the test files of a target in unity batches when the tree allows it.
function(_teld_unity target)
  if(TELD_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TELD_UNITY_BATCH}
      UNITY_BUILD_CODE_BEFORE_INCLUDE
        "// Files of one batch share file-local names: on a clash, drop UNITY from teld_test() (cmake/Teld.cmake)")
  endif()
endfunction()

function(teld_library)
  cmake_parse_arguments(TL "" "" "SOURCES;LIBS" ${ARGN})
  _teld_name_from_dir(${CMAKE_SOURCE_DIR}/src _name)
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${_name} STATIC ${_srcs} ${TL_SOURCES})
  target_include_directories(${_name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  target_include_directories(${_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  if(TL_LIBS)
    target_link_libraries(${_name} PUBLIC ${TL_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TELD_LIBRARIES ${_name})
  set(TELD_TARGET ${_name} PARENT_SCOPE)
endfunction()

# Links a target with every library of the tree; the group lets libraries
# that call each other resolve in any order.
function(teld_link_all target)
  get_property(_libs GLOBAL PROPERTY TELD_LIBRARIES)
  if(_libs)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${_libs}>")
  endif()
  target_link_libraries(${target} PRIVATE ${READLINE_LIBRARY} ${GMPXX_LIBRARY} ${GMP_LIBRARY} LibXml2::LibXml2 m)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
endfunction()

# The precompiled GoogleTest/GoogleMock header every test executable reuses.
# It is built by an object library of its own, at the top of the tree, so it
# sees only the tree-wide flags; a test executable uses it as long as its
# flags match (GCC warns with -Winvalid-pch and reads the headers otherwise).
# Only system headers go in: a project header here would recompile every
# test file on each change to it.
function(teld_test_pch)
  set(_src ${CMAKE_BINARY_DIR}/teld_test_pch.cpp)
  if(NOT EXISTS ${_src})
    file(WRITE ${_src} "// Carries the precompiled header of the tests.\n")
  endif()
  add_library(teld_test_pch OBJECT ${_src})
  target_link_libraries(teld_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(teld_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <functional> <map> <random> <set> <sstream> <string> <vector>)
endfunction()

function(teld_test)
  cmake_parse_arguments(TT "UNITY;NO_PCH" "" "SOURCES;LABELS" ${ARGN})
  _teld_name_from_dir(${CMAKE_SOURCE_DIR}/tests _name)
  set(_name "test_${_name}")
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${_name} ${_srcs} ${TT_SOURCES})
  set_target_properties(${_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  teld_link_all(${_name})
  target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${_name} PRIVATE
    TELD_BINARY="$<TARGET_FILE:teld>"
    TELD_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TELD_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${_name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT TT_NO_PCH)
    target_precompile_headers(${_name} REUSE_FROM teld_test_pch)
  endif()
  if(TT_UNITY)
    _teld_unity(${_name})
  endif()
  add_dependencies(${_name} teld)
  # Listing the tests of a sanitizer build takes seconds on a loaded machine.
  gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${TT_LABELS}" TIMEOUT 120)
  set(TELD_TARGET ${_name} PARENT_SCOPE)
endfunction()

function(teld_benchmark name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  teld_link_all(${name})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
endfunction()
