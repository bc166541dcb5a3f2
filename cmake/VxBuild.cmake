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

# vx_test(NAME SOURCES ... DEPENDS ... FIXTURES ... [TIMEOUT seconds]): a GoogleTest binary whose
# cases ctest lists one by one. FIXTURES names test servers (ctest fixtures) the cases need;
# TIMEOUT raises the limit for cases that run whole programs for minutes.
function(vx_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPENDS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} vx_pch vx_testsupport GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM vx_pch)
  # One variable only: gtest_discover_tests splits a list of them apart. The test main sets
  # QT_QPA_PLATFORM=offscreen itself.
  set(props ENVIRONMENT "VX_TEST_SERVERS=${VX_TEST_SERVERS_DIR}")
  if(ARG_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  if(ARG_TIMEOUT)
    list(APPEND props TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
