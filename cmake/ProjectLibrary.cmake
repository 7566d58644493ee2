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
function(project_test_environment test)
  set(home ${CMAKE_BINARY_DIR}/test-home)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT
    "HOME=${home};XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime/${test};VELMORA_HEADLESS=1;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp")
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
# it) is replayed as a test. DEFINES let one source serve several targets.
function(project_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS;DEFINES" ${ARGN})
  if(VELMORA_FUZZ)
    project_program(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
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
      project_program(${name}_replay SOURCES ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/support/replay_main.cpp
                      DEPS ${ARG_DEPS})
      target_compile_definitions(${name}_replay PRIVATE ${ARG_DEFINES})
      add_test(NAME ${name}_replay COMMAND ${name}_replay ${corpus})
      project_test_environment(${name}_replay)
    endif()
  endif()
endfunction()

# project_benchmark(<name> SOURCES <files> DEPS <targets>): only with VELMORA_BENCH.
function(project_benchmark name)
  if(VELMORA_BENCH)
    project_program(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE benchmark::benchmark)
  endif()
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
# test files are compiled with -O1, which takes a third less time than -O2;
# the libraries they test keep -O2, and the optimised build compiles the test
# files at its own level, so warnings that need optimisation still show.
# The test files keep AddressSanitizer but not UBSan, whose checks were half
# of their compile time: the code under test, compiled in its libraries,
# keeps both. GCC 12 warns falsely about std::string copies in test files
# (at -O1 with AddressSanitizer alone, and at -O2): the test files go without
# those three warnings, the libraries keep them.
function(project_test_programs)
  if(NOT VELMORA_TESTS)
    return()
  endif()
  set(quick "")
  if(VELMORA_SANITIZE OR VELMORA_TSAN)
    set(quick -O1)
  endif()
  if(VELMORA_SANITIZE)
    list(APPEND quick -fno-sanitize=undefined -Wno-array-bounds -Wno-stringop-overread
         -Wno-stringop-overflow)
  elseif(NOT VELMORA_TSAN AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND quick -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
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
      # Test files are compiled eight to a unit: each file's instantiations
      # of the test framework and of the code under test are then made once
      # per unit, which took about two fifths of their compile time.
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
  endforeach()
endfunction()
