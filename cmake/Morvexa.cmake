# Shared build settings and helpers for every target of the project.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

add_library(morvexa_options INTERFACE)
target_compile_options(morvexa_options INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
# -Wshadow=local is GCC's alone; clang (the fuzz tree) rejects the option.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(morvexa_options INTERFACE -Wshadow=local)
endif()
# GCC 12 reports false -Wrestrict overlaps and maybe-uninitialized members
# inside std::string at -O2 and above (GCC bugs 105329, 105593); those
# warnings say nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(morvexa_options INTERFACE -Wno-restrict -Wno-maybe-uninitialized)
endif()
if(MORVEXA_WERROR)
  target_compile_options(morvexa_options INTERFACE -Werror)
endif()
if(MORVEXA_SANITIZE)
  target_compile_options(morvexa_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(morvexa_options INTERFACE -fsanitize=address,undefined)
endif()
if(MORVEXA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MORVEXA_FUZZ needs clang (configure with CMAKE_CXX_COMPILER=clang++-14)")
  endif()
  # Every library gets the coverage hooks libFuzzer steers by; only the fuzz
  # targets link the fuzzer runtime (-fsanitize=fuzzer, fuzz/CMakeLists.txt).
  # clang 14's -fsanitize=function together with fuzzer-no-link cannot
  # assemble some translation units ("Cannot represent a difference across
  # sections"), and it checks nothing our C++ calls need, so it stays off.
  target_compile_options(morvexa_options INTERFACE
    -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=function
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  target_link_options(morvexa_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(morvexa_options INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(morvexa_options INTERFACE MORVEXA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# morvexa_library(<name> DEPS <targets...>): a library of every .cpp in the
# current folder, linked to the project options and the given targets.
function(morvexa_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_link_libraries(${name} PUBLIC morvexa_options ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE morvexa_options ${ARG_DEPS})
  endif()
endfunction()

# morvexa_test(<name> DEPS <targets...>): one GoogleTest executable of every
# .cpp in the current folder, registered with CTest.
function(morvexa_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE morvexa_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT
    "MORVEXA_ASSETS=${CMAKE_SOURCE_DIR}/assets;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/lsan.supp")
endfunction()
