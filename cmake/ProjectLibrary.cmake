# project_library(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [EXCLUDE <files>...])
#
# Makes a static library of every .cpp in the calling folder except the
# *_test.cpp files, and one test program <name>_tests of those test files,
# registered with CTest. Include paths are rooted at the repository.
# PRIVATE_DEPS are linked but their headers do not reach the users of the library.
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VELMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Each test gets a runtime folder of its own, so a program it starts never
# meets a copy the developer runs, nor one another test starts, through the
# single-instance lock.
# AddressSanitizer keeps the pages its allocator frees instead of handing them
# back every five seconds: each hand-back flushed every processor's address
# cache and the pages were faulted in again at once; it took a fifth of a
# played test's processor time and checks nothing.
function(project_test_environment test)
  set(home ${CMAKE_BINARY_DIR}/test-home)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT
    "HOME=${home};XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime/${test};VELMORA_HEADLESS=1;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_release_to_os_interval_ms=-1;UBSAN_OPTIONS=print_stacktrace=1;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp")
endfunction()

# Runs the test program `test` (already added, with its environment) as
# `parts` CTest entries, each a share of its cases through GoogleTest's
# sharding, so that a long program runs beside the others and no entry comes
# near the time limit of a loaded run. The entries after the first are named
# `<test>_<n>`.
function(project_test_parts test parts)
  get_test_property(${test} WORKING_DIRECTORY folder)
  get_test_property(${test} COST cost)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "GTEST_TOTAL_SHARDS=${parts}" "GTEST_SHARD_INDEX=0")
  math(EXPR last "${parts} - 1")
  foreach(part RANGE 1 ${last})
    add_test(NAME ${test}_${part} COMMAND ${test} WORKING_DIRECTORY ${folder})
    project_test_environment(${test}_${part})
    if(cost)
      set_tests_properties(${test}_${part} PROPERTIES COST ${cost})
    endif()
    set_property(TEST ${test}_${part} APPEND PROPERTY ENVIRONMENT
      "GTEST_TOTAL_SHARDS=${parts}" "GTEST_SHARD_INDEX=${part}")
  endforeach()
endfunction()

function(project_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    project_warnings(${name})
    set(lib ${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
    set(lib ${name})
  endif()
  if(VELMORA_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    # Every test program gets the shared test support (platform/testing).
    target_link_libraries(${name}_tests PRIVATE ${lib} platform_testing GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata"
      TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    project_warnings(${name}_tests)
    add_test(NAME ${name}_tests COMMAND ${name}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    project_test_environment(${name}_tests)
  endif()
endfunction()

# project_program(<name> SOURCES <files> DEPS <targets>)
function(project_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  project_warnings(${name})
endfunction()

# project_fuzzer(<name> SOURCES <files> DEPS <targets> [CORPUS <folder>]
#                [DEFINES <definitions>]): the libFuzzer target with VELMORA_FUZZ.
# In a test build, a folder of saved inputs (CORPUS, default "corpus" beside
# it) is replayed as the test <name>_replay. DEFINES let one source serve
# several targets. Every target's replay is linked into one program,
# fuzz_replay (see project_fuzz_replay_program): each of them was a link of
# its own of the large sanitizer libraries. Its entry points are renamed for
# that, so the harness sources stay as libFuzzer wants them.
function(project_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS;DEFINES" ${ARGN})
  if(VELMORA_FUZZ)
    project_program(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined
                           -fno-sanitize-recover=undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    # One target, "fuzzers", builds them all.
    if(NOT TARGET fuzzers)
      add_custom_target(fuzzers)
    endif()
    add_dependencies(fuzzers ${name})
  elseif(VELMORA_TESTS)
    if(NOT ARG_CORPUS)
      set(ARG_CORPUS corpus)
    endif()
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
    if(IS_DIRECTORY ${corpus})
      add_library(${name}_replay OBJECT ${ARG_SOURCES})
      target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS})
      target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR})
      target_compile_definitions(${name}_replay PRIVATE ${ARG_DEFINES}
                                 LLVMFuzzerTestOneInput=${name}_test_one_input
                                 LLVMFuzzerInitialize=${name}_initialize)
      project_warnings(${name}_replay)
      if(VELMORA_SANITIZE)
        # The harness is compiled as the test files are (see
        # project_test_programs): unoptimised, a third of the time at -O2;
        # the libraries it feeds keep their level.
        target_compile_options(${name}_replay PRIVATE -O0)
      endif()
      set_property(GLOBAL APPEND PROPERTY project_fuzz_replays ${name})
      add_test(NAME ${name}_replay COMMAND $<TARGET_FILE:fuzz_replay> ${name} ${corpus})
      project_test_environment(${name}_replay)
    endif()
  endif()
endfunction()

# project_benchmark(<name> SOURCES <files> DEPS <targets>): only with VELMORA_BENCH.
function(project_benchmark name)
  if(VELMORA_BENCH)
    project_program(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE benchmark::benchmark)
    if(VELMORA_FUZZ)
      # Compiled there (as the test files are) to be checked, never run:
      # without AddressSanitizer and UBSan.
      target_compile_options(${name} PRIVATE -fno-sanitize=address,undefined)
    endif()
  endif()
endfunction()

# project_fuzz_replay_program(): called once every folder is added. The
# program fuzz_replay <target> <inputs>... runs the named target's entry
# point over its inputs; the table of targets is generated from the
# project_fuzzer calls.
function(project_fuzz_replay_program)
  get_property(names GLOBAL PROPERTY project_fuzz_replays)
  if(NOT names)
    return()
  endif()
  set(declarations "")
  set(entries "")
  foreach(name ${names})
    string(APPEND declarations
      "extern \"C\" int ${name}_test_one_input(const std::uint8_t*, std::size_t);\n"
      "extern \"C\" __attribute__((weak)) int ${name}_initialize(int*, char***);\n")
    string(APPEND entries "    {\"${name}\", ${name}_test_one_input, ${name}_initialize},\n")
  endforeach()
  set(table ${CMAKE_BINARY_DIR}/fuzz/replay_targets.cpp)
  file(CONFIGURE OUTPUT ${table} @ONLY CONTENT
"// Generated by project_fuzz_replay_program: the fuzz targets replayed by fuzz_replay.
#include \"fuzz/support/replay_targets.h\"

@declarations@
namespace fuzzing {

const std::vector<ReplayTarget>& replay_targets() {
  static const std::vector<ReplayTarget> targets = {
@entries@  };
  return targets;
}

}  // namespace fuzzing
")
  list(TRANSFORM names APPEND _replay)
  project_program(fuzz_replay SOURCES ${CMAKE_SOURCE_DIR}/fuzz/support/replay_main.cpp ${table}
                  DEPS ${names})
endfunction()

# project_library_units(): called once every folder is added. With
# VELMORA_UNITY (on under the sanitizers, and in clang's CI build) the
# libraries' files are compiled VELMORA_UNITY_BATCH to a unit, as the test
# files are: each file parsed the same headers and compiled the same inline
# functions of them again. Under the sanitizers at -O2 optimising dominates,
# and sixteen to a unit took as long as two units of eight; in clang's
# unoptimised build parsing dominates: eight to a unit took half the time of
# the files alone, sixteen a third. A file's own helpers and constants have
# names no other file of its library uses, so that any files may share a
# unit. The files of project_units_apart stay alone: those with options or
# definitions of their own (the vector kernels, the row walks built at -O3,
# the product version) or that build a shared body under macros of their
# own; those a fuzz target takes alone from its library's archive (the crash
# map's and the HTTP response's readers); and those with a using-directive
# at namespace scope (`using namespace platform`), which would reach every
# file after them in a unit. The optimised build compiles each file by
# itself, so a file that does not include what it uses shows there.
set(project_units_apart
  framework/app/d3d_tester.cpp
  framework/ddimage/dd_image.cpp
  framework/ddimage/dd_image_blit.cpp
  framework/ddimage/dd_interface.cpp
  framework/ddimage/surface_rows_avx2.cpp
  framework/diagnostics/map_file.cpp
  framework/graphics/span_kernels_avx2.cpp
  framework/graphics/span_kernels_avx512.cpp
  framework/graphics/span_kernels_sse2.cpp
  framework/http/http_response_parser.cpp
  platform/product_version.cpp
)
function(project_library_units)
  if(NOT VELMORA_UNITY)
    return()
  endif()
  project_all_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${VELMORA_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC takes a file of a unit for a header, and a class of it whose
      # members' types are in the file's anonymous namespace (an Impl holding
      # the file's own widget) for one every includer would define anew.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
      if(relative IN_LIST project_units_apart)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# Every target made in `dir` and the folders below it.
function(project_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    project_all_targets(${folder} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# project_test_programs(): called once every folder is added. Every program
# made of *_test.cpp files, however its folder makes it, shares one
# precompiled header of the test framework and the standard library: parsing
# them was a third of each test file's compile time. Under the sanitizers the
# test files are compiled unoptimised (-O0 took three tenths less time than
# -O1, which took a third less than -O2; under the thread checker -O1); the
# libraries they test keep -O2, so the tests run the tested code as fast as
# before, and the optimised build compiles the test files at its own level,
# so warnings that need optimisation still show.
# The test files go without the sanitizers' instrumentation: UBSan's checks
# were half of their compile time, and AddressSanitizer's a third of what
# was left. The code under test, compiled in its libraries, keeps both, and
# the program still runs on AddressSanitizer's allocator, so a block a test
# hands to that code is checked there; a test that must know whether it runs
# under it asks platform::test_support::UnderAddressSanitizer(). GCC 12 warns
# falsely about std::string copies in test files (at -O1 with
# AddressSanitizer alone, and at -O2): the test files go without those three
# warnings, the libraries keep them.
function(project_test_programs)
  if(NOT VELMORA_TESTS)
    return()
  endif()
  project_fuzz_replay_program()
  set(quick "")
  if(VELMORA_SANITIZE)
    set(quick -O0)
  elseif(VELMORA_TSAN)
    set(quick -O1)
  endif()
  if(VELMORA_SANITIZE)
    list(APPEND quick -fno-sanitize=address,undefined -Wno-array-bounds -Wno-stringop-overread
         -Wno-stringop-overflow)
  elseif(NOT VELMORA_TSAN AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND quick -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
  endif()
  if(VELMORA_FUZZ)
    # The fuzz build's test files (CI's clang build compiles them and runs
    # none) go without AddressSanitizer and UBSan: a third less compile time.
    list(APPEND quick -fno-sanitize=address,undefined)
  endif()
  if(VELMORA_TSAN AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # At -O1 the thread checker's instrumentation misleads GCC into bogus
    # -Warray-bounds and -Wstringop-overread on std::string copies; the
    # other builds keep both.
    list(APPEND quick -Wno-array-bounds -Wno-stringop-overread)
  endif()
  add_library(project_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp)
  target_link_libraries(project_test_pch PRIVATE GTest::gtest)
  target_compile_options(project_test_pch PRIVATE ${quick})
  target_precompile_headers(project_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
    <string> <string_view> <thread> <unordered_map> <utility> <vector>)
  project_warnings(project_test_pch)
  project_all_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "_test\\.cpp$")
    if(sources)
      target_precompile_headers(${target} REUSE_FROM project_test_pch)
      target_compile_options(${target} PRIVATE ${quick})
      # Test files are compiled sixteen to a unit: each file's instantiations
      # of the test framework and of the code under test are then made once
      # per unit (eight to a unit took about two fifths less time than the
      # files alone; sixteen a fifth less again).
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
      if(VELMORA_TEST_SYNTAX_ONLY)
        # Every diagnostic of the front end, template instantiations included,
        # without the code: half of a test file's compile time. The link is
        # skipped, as there are no objects; the sanitizer build links and
        # runs every test program.
        target_compile_options(${target} PRIVATE -fsyntax-only)
        set_target_properties(${target} PROPERTIES RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E true")
      endif()
    endif()
  endforeach()
endfunction()
