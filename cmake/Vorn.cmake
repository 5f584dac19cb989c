# House helpers shared by every folder of the tree.
include(GoogleTest)

# Our own code builds with all warnings as errors.
# GCC 12's flow-based warnings give false positives on std::variant and
# std::string at -O3 (maybe-uninitialized, restrict, array and string bounds),
# so they are left to the sanitizer and fuzz builds instead.
function(vorn_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
endfunction()

if(VORN_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VORN_FUZZ)
  # Everything in a fuzz build is instrumented for coverage; only the fuzzer
  # targets themselves link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# vorn_platform_library(<Facility> [DEPS <targets>...] [LIBS <libs>...])
# Builds platform/<Facility>/*.cpp into the static library Vorn<Facility>
# (alias Vorn::<Facility>). Headers are included as "<Facility>/<Name>.h".
function(vorn_platform_library facility)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(target Vorn${facility})
  add_library(${target} STATIC ${_sources})
  add_library(Vorn::${facility} ALIAS ${target})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/platform")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_LIBS})
  vorn_warnings(${target})
endfunction()

# vorn_add_tests(<name> LIBS <targets>... [SOURCES <files>...])
# Builds tests/*.cpp of the current folder (or the given SOURCES) into one
# GoogleTest program and registers its cases with CTest.
function(vorn_add_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  vorn_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VORN_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# vorn_add_fuzzer(<name> SOURCES <files>... LIBS <targets>... [CORPUS <dir>])
# A libFuzzer target; only built in the fuzz configuration (clang). The smoke
# run in `./vorn test` runs each one for a few seconds over its seed corpus.
function(vorn_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT VORN_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(ARG_CORPUS)
    set(corpus "${ARG_CORPUS}")
  else()
    set(corpus "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}_corpus")
  endif()
  # `./vorn fuzz` finds each target as fuzzers/<name> beside fuzzers/<name>.corpus.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzzers")
  file(WRITE "${CMAKE_BINARY_DIR}/fuzzers/${name}.corpus" "${corpus}")
endfunction()
