# Test helpers shared by the folders under tests/.
#
# starter_native_test(<name> SOURCES <files...> LIBS <libs...>)
#   A GoogleTest program of byte-level code, built only in the native tree (sanitizers on).
# starter_win_test(<name> SOURCES <files...> LIBS <libs...>)
#   A GoogleTest program built only in the cross tree and run under Wine by ctest. Each test case
#   runs as its own process. Tests are labelled "native" or "wine" (ctest -L); a test's subsystem
#   is in its name (ctest -R).

function(starter_native_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} TEST_PREFIX "native." DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS native)
endfunction()

function(starter_win_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} TEST_PREFIX "win." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS wine TIMEOUT 120)
endfunction()
