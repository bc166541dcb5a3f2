# Shared helpers for the per-folder CMakeLists files.

# vx_library(NAME SOURCES ... DEPENDS ...): one static library per source folder.
# The Qt precompiled header keeps the build fast on small machines.
function(vx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE vx_pch)
  target_precompile_headers(${name} REUSE_FROM vx_pch)
endfunction()

# vx_test(NAME [WIDGETS] SOURCES ... DEPENDS ... FIXTURES ... [TIMEOUT seconds]): a GoogleTest
# binary whose cases ctest lists one by one. WIDGETS makes it a window test: a widget application
# drawn off screen, with the helpers of tests/support/client. FIXTURES names test servers (ctest
# fixtures) the cases need; TIMEOUT raises the limit for cases that run whole programs for minutes.
function(vx_test name)
  cmake_parse_arguments(ARG "WIDGETS" "TIMEOUT" "SOURCES;DEPENDS;FIXTURES" ${ARGN})
  if(ARG_WIDGETS)
    # The binary's own main (a QApplication) is taken instead of the shared one.
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/client/WidgetTestMain.cpp)
    list(APPEND ARG_DEPENDS vx_widget_testsupport Qt6::Test)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} vx_test_pch vx_testsupport GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM vx_test_pch)
  # One variable only: gtest_discover_tests splits a list of them apart. The test main sets
  # QT_QPA_PLATFORM=offscreen itself.
  set(props ENVIRONMENT "VX_TEST_SERVERS=${VX_TEST_SERVERS_DIR}")
  if(ARG_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  if(ARG_TIMEOUT)
    # A program allowed minutes starts first (ctest runs the highest cost first), so that on a
    # fresh build its long cases overlap the many short ones instead of trailing after them.
    list(APPEND props TIMEOUT ${ARG_TIMEOUT} COST ${ARG_TIMEOUT})
  endif()
  # Test names start with the binary's name, so `ctest -R <binary>` runs one binary's tests.
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
