# Shared helpers for the per-folder CMakeLists files.

# The headers of the precompiled headers: the Qt and standard headers nearly every unit includes.
set(VX_PCH_HEADERS
  <QString> <QStringList> <QByteArray> <QVariant> <QDateTime> <QFile> <QDir>
  <QSqlDatabase> <QSqlQuery> <QSqlError> <QSqlRecord>
  <string> <vector> <memory> <functional> <mutex>)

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
    # The binary's own main (a QApplication, compiled once for every window test) is taken
    # instead of the shared one.
    list(APPEND ARG_SOURCES $<TARGET_OBJECTS:vx_widget_testmain>)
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

# AUTOMOC gives every target a mocs_compilation.cpp, empty where no source of the target needs moc,
# and compiles it under the target's precompiled header: loading that header costs seconds, the
# empty file nothing. So the file of a target whose sources (and the headers beside them, which
# AUTOMOC reads too) declare nothing for moc is compiled without it. A declaration missed here
# only makes that one file slower to compile. Call once, after every target is defined.
function(vx_skip_pch_for_empty_mocs)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(own ${target} PRECOMPILE_HEADERS)
      if(NOT automoc OR (NOT reused AND NOT own))
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      set(needs_moc FALSE)
      foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
          set(needs_moc TRUE)  # a generator expression: cannot be read here
          break()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE file)
        cmake_path(REMOVE_EXTENSION file LAST_ONLY OUTPUT_VARIABLE stem)
        foreach(candidate ${file} ${stem}.h ${stem}.hpp ${stem}_p.h)
          if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
            file(STRINGS ${candidate} hits LIMIT_COUNT 1
                 REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|[.]moc\"|moc_")
            if(hits)
              set(needs_moc TRUE)
              break()
            endif()
          endif()
        endforeach()
        if(needs_moc)
          break()
        endif()
      endforeach()
      if(NOT needs_moc)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
          TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endwhile()
endfunction()
