# Helpers shared by every CMakeLists.txt of the tree.
#
#   teld_layer(NAME DIRS dir... [DEPENDS layer-or-library...])
#     Declares a layer: the libraries of the directories below src/ it names
#     (a library belongs to the layer of the longest directory that holds
#     it) and what they may call besides each other: the layers, or single
#     libraries of another layer, named in DEPENDS, and what those call in
#     turn. The libraries of one layer call each other freely and link as one
#     group; nothing links a layer above the ones declared, so a call that
#     climbs out of its layer is an undefined reference (see
#     teld_check_layers). The layers are declared in cmake/TeldLayers.cmake.
#
#   teld_library([SOURCES extra...] [LIBS system-libs...] [DEPENDS layer-or-library...]
#                [NO_UNITY] [UNITY_BYTES bytes])
#     Makes the library of the current directory under src/ from every *.cpp
#     and *.c in it (not in subdirectories). The target name is the path below
#     src/ with "/" turned into "_" (src/checker/core/utils -> checker_core_utils)
#     and is returned in TELD_TARGET. Headers are included from src/. The
#     library's own C++ files are compiled with the standard headers
#     already included from one precompiled header shared by every library
#     (teld_library_pch). The library joins its layer and depends on what
#     its layer declares; the layers or libraries of DEPENDS are added to its
#     layer's (the libraries of a layer link as one group).
#     With TELD_LIBRARY_UNITY (on in the sanitizer build) the directory's
#     *.cpp files compile in unity batches as the tests' do (see teld_test),
#     up to TELD_UNITY_BATCH files and TELD_LIBRARY_UNITY_BYTES bytes (or
#     the lower UNITY_BYTES); the generated SOURCES, the C files and files
#     given compile properties of their own (set before teld_library())
#     compile alone. NO_UNITY compiles the whole directory file by file,
#     for a directory whose files cannot share a translation unit.
#
#   teld_link_layers(target layer...)
#     Links target with the libraries of the layers and of those below them.
#     teld_link_all(target) links every layer.
#
#   teld_test([SOURCES extra...] [LABELS label] [LAYERS layer...] [NO_UNITY] [NO_PCH]
#             [UNITY_BYTES bytes])
#     Makes one GoogleTest executable of every *.cpp in the current directory
#     under tests/, linked with the layer of the same directory under src/
#     (every layer for a directory that has none) and the LAYERS it names
#     besides, and registers its tests, each with the whole run's timeout.
#     Every test file is compiled with GoogleTest and GoogleMock already
#     included from one precompiled header shared by all test executables;
#     NO_PCH leaves it out for a directory that cannot take it.
#     The files of a directory compile in unity batches: up to
#     TELD_UNITY_BATCH files, together no larger than TELD_UNITY_BYTES, are
#     included into one generated translation unit, so what they
#     share (headers, inline functions, templates) is compiled once per batch
#     instead of once per file. Files of a batch share one anonymous namespace
#     and one set of file-local names, macros and using-directives: two files
#     defining the same file-local helper fail to compile with "redefinition
#     of ..." in a unity_N_cxx.cxx. Give one of them another name (and
#     keep one file's helper from overloading another's), or say
#     teld_test(NO_UNITY) to compile that directory file by file. (UNITY,
#     which directories once had to ask for, is still accepted.)
#     UNITY_BYTES lowers the byte limit for a directory whose files cost
#     more to compile than their size says (heavy headers shared by all).
#     -DTELD_UNITY=OFF compiles every file on its own, for the whole tree.
#     Test files are compiled with TELD_TEST_COMPILE_OPTIONS (-O0 in the
#     sanitizer build; the libraries, where the engines are, keep -O1).
#     TELD_BINARY, TELD_TINSAT_BINARY, TELD_SOURCE_DIR and TELD_TEST_DATA_DIR
#     (the directory of the test's own files) are C strings (const char*,
#     not literals) defined in one small generated file per executable, so
#     no test object carries the clone's path and clones share the compiler
#     cache (tests/teld_test_paths.h).
#
#   teld_benchmark(NAME SOURCES...)
#     A Google Benchmark executable linked with every library.

define_property(GLOBAL PROPERTY TELD_LAYERS
  BRIEF_DOCS "layers of the tree" FULL_DOCS "layers of the tree, in the order declared")

function(_teld_name_from_dir root out)
  file(RELATIVE_PATH _rel ${root} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _name "${_rel}")
  set(${out} ${_name} PARENT_SCOPE)
endfunction()

# Unity batches of a test executable's files: each generated file includes
# up to TELD_UNITY_BATCH of them, together no larger than LIMIT bytes
# (a larger file is a batch of its own), by their path below the tree, so that
# the batch, and every object compiled from it, is the same in every clone
# (CMake's own unity files include them by absolute path). A test file's
# compile time grows with its size (GoogleTest's expansions, compiled with
# both sanitizers), so the byte limit keeps the batches of large files
# short and lets small files share the cost of their headers. Returns the
# generated files in OUT.
function(_teld_unity_batches name limit out)
  _teld_unity_batches_of(${name} ${limit} teld_test _b ${ARGN})
  set(${out} ${_b} PARENT_SCOPE)
endfunction()

# The same for the files of a library, or of any target: MAKER names the
# function whose NO_UNITY the generated file's comment points to.
function(_teld_unity_batches_of name limit maker out)
  set(_batches "")
  set(_text "")
  set(_n 0)
  set(_bytes 0)
  set(_i 0)
  set(_usings "")
  foreach(_s IN LISTS ARGN)
    file(SIZE ${_s} _size)
    math(EXPR _with "${_bytes} + ${_size}")
    # A library file's using-directives at namespace scope hold to the end
    # of its batch: a file joins a batch only if it says each one of those
    # before it itself, so none reaches a file that did not ask for it.
    set(_leaks OFF)
    if(maker STREQUAL "teld_library")
      file(STRINGS ${_s} _own REGEX "^using namespace [A-Za-z_:0-9]+;")
      foreach(_u IN LISTS _usings)
        if(NOT _u IN_LIST _own)
          set(_leaks ON)
        endif()
      endforeach()
    endif()
    if(_n GREATER 0 AND (_n EQUAL TELD_UNITY_BATCH OR _with GREATER limit OR _leaks))
      _teld_unity_write(${name} ${_i} ${maker} "${_text}" _f)
      list(APPEND _batches ${_f})
      set(_text "")
      set(_n 0)
      set(_bytes 0)
      math(EXPR _i "${_i} + 1")
    endif()
    if(maker STREQUAL "teld_library")
      set(_usings ${_own})
    endif()
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_s})
    string(APPEND _text "#include \"${_rel}\"\n")
    math(EXPR _n "${_n} + 1")
    math(EXPR _bytes "${_bytes} + ${_size}")
  endforeach()
  if(_n GREATER 0)
    _teld_unity_write(${name} ${_i} ${maker} "${_text}" _f)
    list(APPEND _batches ${_f})
  endif()
  set(${out} ${_batches} PARENT_SCOPE)
endfunction()

function(_teld_unity_write name i maker text out)
  set(_f ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity_${i}.cpp)
  file(GENERATE OUTPUT ${_f} CONTENT
"// Generated: a unity batch of ${name}. Files of one batch share file-local
// names; on a clash rename one, or say ${maker}(NO_UNITY) (cmake/Teld.cmake).
${text}")
  set(${out} ${_f} PARENT_SCOPE)
endfunction()

# A layer is an interface target, teld_layer_<name>, that links the group of
# its libraries and the layers and libraries it depends on; the group is
# filled in by teld_close_layers once every library is made.
function(teld_layer name)
  cmake_parse_arguments(LY "" "" "DIRS;DEPENDS" ${ARGN})
  add_library(teld_layer_${name} INTERFACE)
  set_property(GLOBAL APPEND PROPERTY TELD_LAYERS ${name})
  set_property(GLOBAL PROPERTY TELD_LAYER_${name}_DEPENDS ${LY_DEPENDS})
  foreach(_d IN LISTS LY_DIRS)
    set_property(GLOBAL PROPERTY TELD_LAYER_DIR_${_d} ${name})
    set_property(GLOBAL APPEND PROPERTY TELD_LAYER_DIRS ${_d})
  endforeach()
endfunction()

# The layer of a directory (relative to the source tree): the one that
# declares the longest directory holding it; empty for none.
function(_teld_layer_of rel out)
  get_property(_dirs GLOBAL PROPERTY TELD_LAYER_DIRS)
  set(_best "")
  set(_layer "")
  foreach(_d IN LISTS _dirs)
    string(LENGTH "${_d}" _n)
    string(LENGTH "${_best}" _m)
    if((rel STREQUAL _d OR rel MATCHES "^${_d}/") AND _n GREATER _m)
      set(_best ${_d})
      get_property(_layer GLOBAL PROPERTY TELD_LAYER_DIR_${_d})
    endif()
  endforeach()
  set(${out} "${_layer}" PARENT_SCOPE)
endfunction()

# A name of DEPENDS: a layer's target, or a library as it is.
function(_teld_dependency_targets out)
  get_property(_layers GLOBAL PROPERTY TELD_LAYERS)
  set(_targets "")
  foreach(_d IN LISTS ARGN)
    if(_d IN_LIST _layers)
      list(APPEND _targets teld_layer_${_d})
    else()
      list(APPEND _targets ${_d})
    endif()
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

function(teld_library)
  cmake_parse_arguments(TL "NO_UNITY" "UNITY_BYTES" "SOURCES;LIBS;DEPENDS" ${ARGN})
  _teld_name_from_dir(${CMAKE_SOURCE_DIR}/src _name)
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${_name} STATIC ${_srcs} ${TL_SOURCES})
  if(TELD_UNITY AND TELD_LIBRARY_UNITY AND NOT TL_NO_UNITY)
    # Only the directory's own C++ files without compile properties of
    # their own join a batch: a batch is compiled with one set of options.
    set(_unity_srcs "")
    foreach(_s IN LISTS _srcs)
      if(NOT _s MATCHES "\\.cpp$")
        continue()
      endif()
      set(_own "")
      foreach(_p SKIP_PRECOMPILE_HEADERS COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(_v ${_s} ${_p})
        if(_v)
          set(_own ${_p})
        endif()
      endforeach()
      if(NOT _own)
        list(APPEND _unity_srcs ${_s})
      endif()
    endforeach()
    list(LENGTH _unity_srcs _count)
    if(_count GREATER 1)
      set(_limit ${TELD_LIBRARY_UNITY_BYTES})
      if(TL_UNITY_BYTES AND TL_UNITY_BYTES LESS _limit)
        set(_limit ${TL_UNITY_BYTES})
      endif()
      _teld_unity_batches_of(${_name} ${_limit} teld_library _batches ${_unity_srcs})
      set_source_files_properties(${_unity_srcs} TARGET_DIRECTORY ${_name} PROPERTIES HEADER_FILE_ONLY ON)
      target_sources(${_name} PRIVATE ${_batches})
      list(REMOVE_ITEM _srcs ${_unity_srcs})
      list(APPEND _srcs ${_batches})
      set(_unity ON)
    endif()
  endif()
  if(TELD_LIBRARY_PCH)
    # The generated parsers and lexers, and C files, are compiled as they
    # are: they order their own macros and system headers.
    set(_pch_srcs ${_srcs})
    list(FILTER _pch_srcs INCLUDE REGEX "\\.cpp$")
    set(_no_pch ${_srcs} ${TL_SOURCES})
    list(REMOVE_ITEM _no_pch ${_pch_srcs})
    if(_no_pch)
      set_source_files_properties(${_no_pch} TARGET_DIRECTORY ${_name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(_pch_srcs)
      target_precompile_headers(${_name} REUSE_FROM teld_library_pch)
    endif()
  endif()
  target_include_directories(${_name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
  target_include_directories(${_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  if(_unity)
    # The batches name their files from the top of the tree, which comes
    # last so that no include of a file of the tree finds another.
    target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR})
  endif()
  if(TL_LIBS)
    target_link_libraries(${_name} PUBLIC ${TL_LIBS})
  endif()
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  _teld_layer_of(${_rel} _layer)
  if(NOT _layer)
    message(FATAL_ERROR "${_rel}: no layer of cmake/TeldLayers.cmake holds this library")
  endif()
  set_property(GLOBAL APPEND PROPERTY TELD_LAYER_${_layer}_LIBS ${_name})
  if(TL_DEPENDS)
    set_property(GLOBAL APPEND PROPERTY TELD_LAYER_${_layer}_EXTRA ${TL_DEPENDS})
  endif()
  set(TELD_TARGET ${_name} PARENT_SCOPE)
endfunction()

# Fills every layer's target once all libraries are made: its libraries as
# one group (they call each other in circles, which GNU ld resolves only by
# rescanning), then what the layer depends on.
function(teld_close_layers)
  get_property(_layers GLOBAL PROPERTY TELD_LAYERS)
  foreach(_l IN LISTS _layers)
    get_property(_libs GLOBAL PROPERTY TELD_LAYER_${_l}_LIBS)
    get_property(_deps GLOBAL PROPERTY TELD_LAYER_${_l}_DEPENDS)
    get_property(_extra GLOBAL PROPERTY TELD_LAYER_${_l}_EXTRA)
    _teld_dependency_targets(_targets ${_deps} ${_extra})
    if(_libs)
      target_link_libraries(teld_layer_${_l} INTERFACE "$<LINK_GROUP:RESCAN,${_libs}>")
    endif()
    if(_targets)
      target_link_libraries(teld_layer_${_l} INTERFACE ${_targets})
    endif()
  endforeach()
endfunction()

# Links a target with the layers (and so with everything below them).
function(teld_link_layers target)
  _teld_dependency_targets(_targets ${ARGN})
  target_link_libraries(${target} PRIVATE ${_targets})
  target_link_libraries(${target} PRIVATE ${READLINE_LIBRARY} ${GMPXX_LIBRARY} ${GMP_LIBRARY} LibXml2::LibXml2 m)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)
endfunction()

function(teld_link_all target)
  get_property(_layers GLOBAL PROPERTY TELD_LAYERS)
  teld_link_layers(${target} ${_layers})
endfunction()

# One small program per layer, made with every object of the layer's
# libraries and linked with what the layer declares and nothing else: a
# library that calls above its layer is an undefined reference here, even
# when no program of the tree reaches the call. The programs are never run.
function(teld_check_layers)
  set(_main ${CMAKE_BINARY_DIR}/teld_layer_check.cpp)
  if(NOT EXISTS ${_main})
    file(WRITE ${_main} "// A program that only shows that a layer links on its own.\nint main() { return 0; }\n")
  endif()
  get_property(_layers GLOBAL PROPERTY TELD_LAYERS)
  set(_checks "")
  foreach(_l IN LISTS _layers)
    get_property(_libs GLOBAL PROPERTY TELD_LAYER_${_l}_LIBS)
    get_property(_deps GLOBAL PROPERTY TELD_LAYER_${_l}_DEPENDS)
    get_property(_extra GLOBAL PROPERTY TELD_LAYER_${_l}_EXTRA)
    if(NOT _libs)
      continue()
    endif()
    _teld_dependency_targets(_targets ${_deps} ${_extra})
    add_executable(teld_layer_check_${_l} ${_main})
    set_target_properties(teld_layer_check_${_l} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers)
    target_link_libraries(teld_layer_check_${_l} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${_libs}>" ${_targets}
                          ${READLINE_LIBRARY} ${GMPXX_LIBRARY} ${GMP_LIBRARY} LibXml2::LibXml2 m)
    list(APPEND _checks teld_layer_check_${_l})
  endforeach()
  add_custom_target(teld_layers ALL DEPENDS ${_checks})
endfunction()

# The precompiled header of the standard headers every library reuses: the
# libraries' files are mostly the standard library's text (nine lines in ten
# of an SMT file once preprocessed). Only system headers go in, so that a
# change to a header of the tree recompiles only the files that include it,
# and nothing a file of the tree defines comes before them (no file defines
# a macro before its first include). A file's own includes of these headers
# are then empty; -DTELD_LIBRARY_PCH=OFF compiles every library file
# without it, to check that each still includes what it uses.
function(teld_library_pch)
  set(_src ${CMAKE_BINARY_DIR}/teld_library_pch.cpp)
  if(NOT EXISTS ${_src})
    file(WRITE ${_src} "// Carries the precompiled header of the libraries.\n")
  endif()
  add_library(teld_library_pch OBJECT ${_src})
  target_precompile_headers(teld_library_pch PRIVATE
    <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <functional> <gmpxx.h> <iostream>
    <limits> <map> <memory> <optional> <set> <sstream> <string> <unordered_map> <unordered_set>
    <utility> <vector>)
endfunction()

# The precompiled GoogleTest/GoogleMock header every test executable reuses.
# It is built by an object library of its own, at the top of the tree, so it
# sees only the tree-wide flags and the test options; a test executable uses
# it as long as its flags match (GCC warns with -Winvalid-pch and reads the
# headers otherwise). Only system headers go in, and the declarations of
# the test paths, which never change: a project header here would recompile
# every test file on each change to it. The header is named with angle
# brackets so that the generated header list is the same in every clone.
function(teld_test_pch)
  set(_src ${CMAKE_BINARY_DIR}/teld_test_pch.cpp)
  if(NOT EXISTS ${_src})
    file(WRITE ${_src} "// Carries the precompiled header of the tests.\n")
  endif()
  add_library(teld_test_pch OBJECT ${_src})
  target_link_libraries(teld_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_include_directories(teld_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(teld_test_pch PRIVATE ${TELD_TEST_COMPILE_OPTIONS})
  target_precompile_headers(teld_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <chrono> <climits> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional>
    <map> <memory> <optional> <random> <regex> <set> <sstream> <stdexcept> <string> <unordered_map> <utility>
    <vector> <gmpxx.h> <sys/stat.h> <unistd.h>
    <teld_test_paths.h>)
endfunction()

function(teld_test)
  cmake_parse_arguments(TT "UNITY;NO_UNITY;NO_PCH" "LABELS;UNITY_BYTES" "SOURCES;LAYERS" ${ARGN})
  _teld_name_from_dir(${CMAKE_SOURCE_DIR}/tests _name)
  set(_name "test_${_name}")
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # The paths the tests need, in a file of their own: the only object of
  # the executable whose bytes depend on where the clone is.
  set(_paths ${CMAKE_CURRENT_BINARY_DIR}/${_name}_paths.cpp)
  file(GENERATE OUTPUT ${_paths} CONTENT
"// Where ${_name} finds the programs, the source tree and its data files.
#include <teld_test_paths.h>
const char* const teld_test_binary = \"$<TARGET_FILE:teld>\";
const char* const teld_test_tinsat_binary = \"$<TARGET_FILE:tinsat>\";
const char* const teld_test_source_dir = \"${CMAKE_SOURCE_DIR}\";
const char* const teld_test_data_dir = \"${CMAKE_CURRENT_SOURCE_DIR}\";
")
  set_source_files_properties(${_paths} PROPERTIES
    SKIP_PRECOMPILE_HEADERS ON)
  add_executable(${_name} ${_srcs} ${TT_SOURCES} ${_paths})
  if(TELD_UNITY AND NOT TT_NO_UNITY AND _srcs)
    # The directory's files stay in the target for the IDE, compiled only
    # through their batches.
    set(_limit ${TELD_UNITY_BYTES})
    if(TT_UNITY_BYTES AND TT_UNITY_BYTES LESS _limit)
      set(_limit ${TT_UNITY_BYTES})
    endif()
    _teld_unity_batches(${_name} ${_limit} _batches ${_srcs})
    set_source_files_properties(${_srcs} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${_name} PRIVATE ${_batches})
  endif()
  set_target_properties(${_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  # The tests of a layer link that layer: a test executable of the BDD
  # package scans neither the checker nor the tool.
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  _teld_layer_of(src/${_rel} _layer)
  if(_layer)
    teld_link_layers(${_name} ${_layer} ${TT_LAYERS})
  else()
    teld_link_all(${_name})
  endif()
  # The source tree comes last: the unity batches name their files from it.
  target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}
                             ${CMAKE_SOURCE_DIR})
  target_compile_options(${_name} PRIVATE ${TELD_TEST_COMPILE_OPTIONS})
  target_compile_definitions(${_name} PRIVATE
    TELD_BINARY=teld_test_binary
    TELD_TINSAT_BINARY=teld_test_tinsat_binary
    TELD_SOURCE_DIR=teld_test_source_dir
    TELD_TEST_DATA_DIR=teld_test_data_dir)
  target_link_libraries(${_name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT TT_NO_PCH)
    target_precompile_headers(${_name} REUSE_FROM teld_test_pch)
  else()
    target_compile_options(${_name} PRIVATE -include teld_test_paths.h)
  endif()
  add_dependencies(${_name} teld tinsat)
  # Every test gets the timeout the test script gives the whole run; a
  # label only when the directory names one (an empty value would take the
  # next word, TIMEOUT, for the label).
  set(_props TIMEOUT 120)
  if(TT_LABELS)
    list(APPEND _props LABELS "${TT_LABELS}")
  endif()
  # Listing the tests of a sanitizer build takes seconds on a loaded machine.
  gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${_props})
  set(TELD_TARGET ${_name} PARENT_SCOPE)
endfunction()

function(teld_benchmark name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  teld_link_all(${name})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
  # Benchmarks set up environments with the tests' helpers.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endfunction()
