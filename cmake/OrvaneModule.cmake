# One library per module under OrvaneKit/Sources, one GoogleTest executable per
# module under OrvaneKit/Tests. Sources are collected by glob so that adding a
# file needs no edit here; CONFIGURE_DEPENDS re-globs on every build.

function(orvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(ORVANE_UNITY_BUILD)
    # A class defined in a source that a unity unit includes, with a member
    # of that source's own (unnamed-namespace) type, is no header shared
    # between units: g++ cannot tell, and would warn of one.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(ORVANE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Test code: the warnings, and where the build type asks for optimised code
# with full debug information (RelWithDebInfo), less of both
# (ORVANE_TEST_OPTIONS, after the build type's own flags). Test units
# instantiate the features' templates over and over; at -O2 -g they cost
# twice the time and memory, for code whose speed nobody measures. Line
# tables still give a failing test's backtrace its file and line. g++ 12
# warns of maybe-uninitialised members of moved optionals at -O1 where it
# cannot see through its own inlining: that warning is for the -O2 products.
set(ORVANE_TEST_OPTIONS "-O1;-g1" CACHE STRING
  "Compile options of test code in a RelWithDebInfo build, after the build type's own")
function(orvane_test_code target)
  orvane_warnings(${target})
  target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:${ORVANE_TEST_OPTIONS}>"
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endfunction()

# orvane_unit_alone(FILE...): these sources, each heavy enough to fill a unit
# of its own (the stores and reducers over the whole tree of features, the
# tests that drive them), are compiled on their own in a unity build. Called
# in the directory that adds their target.
function(orvane_unit_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# orvane_unity_batch(TARGET SIZE): at most SIZE sources to a unit of TARGET,
# where each is heavy enough that the default batch would make one unit the
# slowest of the build. A whole-target build (batch size 0) stays whole.
function(orvane_unity_batch target size)
  if(ORVANE_UNITY_BATCH_SIZE GREATER size)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${size})
  endif()
endfunction()

# orvane_module(NAME PUBLIC_DEPS a b ... PRIVATE_DEPS c d ...)
function(orvane_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  set(dir ${ORVANE_KIT_DIR}/Sources/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.hpp)
  if(NOT sources)
    # A module whose first file has not landed yet; the glob re-runs
    # configuration when it does.
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ORVANE_KIT_DIR}/Sources)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  orvane_warnings(${name})
  if(ORVANE_BUILD_FUZZERS)
    # Coverage for the fuzzers, so that they see inside the parsers.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# orvane_module_tests(NAME DEPS ... [WRAPPER program]): builds Tests/<NAME>Tests
# into one executable and registers it with CTest in shards that `ctest -j`
# runs in parallel. With WRAPPER, CTest runs the executable through that
# program (umockdev-wrapper for device emulation).
function(orvane_module_tests name)
  cmake_parse_arguments(ARG "" "WRAPPER" "DEPS" ${ARGN})
  set(dir ${ORVANE_KIT_DIR}/Tests/${name}Tests)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.hpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}Tests ${sources})
  target_include_directories(${name}Tests PRIVATE ${ORVANE_KIT_DIR}/Tests ${dir})
  # Fixtures are found from the source tree, whatever the compiler makes of __FILE__.
  target_compile_definitions(${name}Tests PRIVATE ORVANE_TESTS_DIR="${dir}")
  target_link_libraries(${name}Tests PRIVATE ${name} ${ARG_DEPS} OrvaneTestSupport
    GTest::gtest GTest::gmock GTest::gtest_main)
  orvane_test_code(${name}Tests)
  orvane_shard_tests(${name}Tests WRAPPER ${ARG_WRAPPER})
endfunction()

# orvane_shard_tests(EXE [WRAPPER program] [EXCLUDE pattern]): one CTest entry
# per shard rather than per test case: a process per case costs far more than
# the cases themselves, and shards still run in parallel under `ctest -j`.
# EXCLUDE leaves out the test cases of a GoogleTest filter pattern (for those
# registered as entries of their own).
function(orvane_shard_tests exe)
  cmake_parse_arguments(ARG "" "WRAPPER;EXCLUDE" "" ${ARGN})
  set(filter)
  if(ARG_EXCLUDE)
    set(filter "--gtest_filter=-${ARG_EXCLUDE}")
  endif()
  foreach(shard RANGE 0 7)
    add_test(NAME ${exe}.shard${shard}
             COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${exe}> --gtest_brief=1 ${filter})
    set_tests_properties(${exe}.shard${shard} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=8;GTEST_SHARD_INDEX=${shard}"
      TIMEOUT 600 LABELS ${exe})
  endforeach()
endfunction()
