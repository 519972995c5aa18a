# vor_add_test(NAME SOURCES ... LIBS ... [QT] [CONCURRENCY] [ENV VAR=VALUE ...])
#   QT: the test brings its own main (QtTest, or GoogleTest with a Q*Application).
#   CONCURRENCY: also part of the thread-sanitizer build (target `concurrency_tests`).
find_package(GTest REQUIRED)
define_property(GLOBAL PROPERTY VOR_CONCURRENCY_TESTS BRIEF_DOCS "tests run under TSan" FULL_DOCS "tests run under TSan")

# The tests' own code is built for a short compile rather than for speed: the product code they
# link keeps the build's optimisation. Position-independent and threaded alike, so that every
# test can use the one precompiled header.
set(VOR_TEST_COMPILE_OPTIONS -O1 -fPIC -pthread)

# GoogleTest and the standard headers, parsed once for every test.
if(VOR_BUILD_TESTS)
  add_library(vor_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/testpch.cpp)
  target_link_libraries(vor_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_compile_definitions(vor_test_pch PRIVATE
    VOR_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  target_compile_options(vor_test_pch PRIVATE ${VOR_TEST_COMPILE_OPTIONS})
  target_precompile_headers(vor_test_pch PRIVATE
    <gmock/gmock.h> <gtest/gtest.h>
    <algorithm> <atomic> <chrono> <condition_variable> <cstring> <functional> <map> <memory>
    <mutex> <optional> <set> <string> <thread> <vector>)
endif()

function(vor_add_test name)
  cmake_parse_arguments(T "QT;CONCURRENCY" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE VOR_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  target_compile_options(${name} PRIVATE ${VOR_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM vor_test_pch)
  # The header is C++; a test's C sources are built without it.
  foreach(src ${T_SOURCES})
    if(src MATCHES "\\.c$")
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
  if(T_CONCURRENCY)
    set_property(GLOBAL APPEND PROPERTY VOR_CONCURRENCY_TESTS ${name})
    set_tests_properties(${name} PROPERTIES LABELS concurrency)
  endif()
endfunction()

# Every leaf folder below `dir` that holds a CMakeLists.txt is a test or bench folder of its own.
function(vor_add_leaf_dirs dir)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${d})
  endforeach()
endfunction()
