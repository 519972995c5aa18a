# vor_add_test(NAME SOURCES ... LIBS ... [QT] [CONCURRENCY] [ENV VAR=VALUE ...])
#   QT: the test brings its own main (QtTest, or GoogleTest with a Q*Application).
#   CONCURRENCY: also part of the thread-sanitizer build (target `concurrency_tests`).
find_package(GTest REQUIRED)
define_property(GLOBAL PROPERTY VOR_CONCURRENCY_TESTS BRIEF_DOCS "tests run under TSan" FULL_DOCS "tests run under TSan")

function(vor_add_test name)
  cmake_parse_arguments(T "QT;CONCURRENCY" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE VOR_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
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
