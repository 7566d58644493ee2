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

function(project_test_environment test)
  set(home ${CMAKE_BINARY_DIR}/test-home)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT
    "HOME=${home};XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;VELMORA_HEADLESS=1;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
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
