# Helpers shared by every CMakeLists.txt of the tree.
#
#   teld_library([SOURCES extra...] [LIBS system-libs...])
#     Makes the library of the current directory under src/ from every *.cpp
#     and *.c in it (not in subdirectories). The target name is the path below
#     src/ with "/" turned into "_" (src/checker/core/utils -> checker_core_utils)
#     and is returned in TELD_TARGET. Headers are included from src/.
#
#   teld_test([SOURCES extra...] [LABELS ...])
#     Makes one GoogleTest executable of every *.cpp in the current directory
#     under tests/, linked with every library, and registers its tests.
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

function(teld_test)
  cmake_parse_arguments(TT "" "" "SOURCES;LABELS" ${ARGN})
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
  add_dependencies(${_name} teld)
  gtest_discover_tests(${_name} DISCOVERY_MODE PRE_TEST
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
