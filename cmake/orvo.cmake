# Project helpers. Every directory with a CMakeLists.txt below sdk/, internal/ and testing/ is
# added by orvo_add_subdirectories(), so a new package needs no edit elsewhere.

set(ORVO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
# Warnings are errors only where the compiler and flags are known: the test and CI builds turn
# this on (scripts/build reads ORVO_WERROR), so another compiler or -O3 never fails a user's build.
option(ORVO_WERROR "Treat compiler warnings as errors" OFF)
set(ORVO_WARNINGS -Wall -Wextra)
if(ORVO_WERROR)
  list(APPEND ORVO_WARNINGS -Werror)
endif()
# g++ 12 at -O3 reports libstdc++'s own string copies ("text" + std::string, assign, replace) as
# overlapping (GCC bug 105329, fixed in 13): a false alarm in the library, so off only there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ORVO_WARNINGS $<$<CONFIG:Release>:-Wno-restrict>)
endif()

# A library's sources compile in batches of a few files each, one compiler run per batch, so
# the headers they share (the generated API code, protobuf, gRPC, the standard library: most of
# each file's compile time) are read once per batch. Sources with options of their own compile
# alone. Off, every source compiles on its own (faster to rebuild after editing one file).
option(ORVO_UNITY_BUILD "Compile each library's sources in batches" ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

# orvo_library(NAME name SOURCES ... [DEPS ...]): static library orvo_<name>.
function(orvo_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(orvo_${ARG_NAME} STATIC ${ARG_SOURCES})
  set_target_properties(orvo_${ARG_NAME} PROPERTIES UNITY_BUILD ${ORVO_UNITY_BUILD})
  target_include_directories(orvo_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${ORVO_GENERATED_DIR})
  target_compile_options(orvo_${ARG_NAME} PRIVATE ${ORVO_WARNINGS})
  target_link_libraries(orvo_${ARG_NAME} PUBLIC ${ARG_DEPS})
endfunction()

# orvo_test(NAME name SOURCES ... [DEPS ...] [PROPERTIES ...] [DOCKER]): a GoogleTest executable
# registered with CTest. PROPERTIES are passed on to every discovered test. A unit test: it
# neither waits for the orvo binary nor knows where it is. DOCKER: its tests need the tests' own
# Docker daemon (fixture orvo_dockerd, testing/docker) and link its helpers.
function(orvo_test)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "DOCKER" "NAME" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  if(ARG_DOCKER)
    list(APPEND ARG_DEPS orvo_testing_docker)
    orvo_take_fixtures(ARG_PROPERTIES fixtures)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  if(ORVO_SANITIZE)
    target_sources(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/main/sanitizer_suppressions.cc)
  endif()
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${ORVO_GENERATED_DIR})
  target_compile_options(${ARG_NAME} PRIVATE ${ORVO_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
  if(ARG_DOCKER)
    list(APPEND fixtures orvo_dockerd)
    orvo_require_fixtures(${ARG_NAME} "${fixtures}")
  endif()
endfunction()

# Moves the value of FIXTURES_REQUIRED out of the property list VAR into OUT.
function(orvo_take_fixtures var out)
  set(properties ${${var}})
  list(FIND properties FIXTURES_REQUIRED at)
  set(fixtures "")
  if(at GREATER_EQUAL 0)
    math(EXPR value_at "${at} + 1")
    list(GET properties ${value_at} fixtures)
    list(REMOVE_AT properties ${at} ${value_at})
  endif()
  set(${var} ${properties} PARENT_SCOPE)
  set(${out} ${fixtures} PARENT_SCOPE)
endfunction()

# Sets FIXTURES_REQUIRED of every discovered test of TARGET to the list FIXTURES. The discovered
# tests' properties pass through gtest_discover_tests unquoted, which splits a list value, so the
# list is set by a CTest include file read after the discovered tests.
function(orvo_require_fixtures target fixtures)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_fixtures.cmake)
  file(WRITE ${file} "foreach(test IN LISTS ${target}_TESTS)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES FIXTURES_REQUIRED \"${fixtures}\")\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# orvo_e2e_test(... [DOCKER]): as orvo_test, for tests that run the orvo binary of this build. They link
# the end-to-end fixture (testing/e2e), which waits for the binary (and its slow static link)
# and the fake platform program, and defines ORVO_BINARY, the binary's path.
function(orvo_e2e_test)
  cmake_parse_arguments(ARG "DOCKER" "NAME" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  set(docker "")
  if(ARG_DOCKER)
    set(docker DOCKER)
  endif()
  orvo_test(NAME ${ARG_NAME} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} orvo_testing_e2e
            PROPERTIES ${ARG_PROPERTIES} ${docker})
endfunction()

# Adds every direct child directory that has a CMakeLists.txt, in name order.
function(orvo_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# orvo_command_group(NAME name SOURCES ... [DEPS ...]): the library orvo_command_<name> of one
# command group or top-level command, linked with the command layers (see CONTRIBUTING.md).
function(orvo_command_group)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  orvo_library(NAME command_${ARG_NAME} SOURCES ${ARG_SOURCES} DEPS orvo_command_layers ${ARG_DEPS})
endfunction()
