# Test helpers shared by every module.
#   zorv_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
#     a GoogleTest executable for a core library, run by CTest
#   zorv_add_qt_test(NAME SOURCES a.cpp LIBS lib1)
#     a Qt Test executable, run by CTest under the offscreen platform
# Test executables land in build/tests, not in the staged build/bin. A test
# that hangs fails after two minutes instead of holding up the whole run.
# With BUILD_TESTING off both helpers do nothing, and no test framework is
# looked for; a module guards its further settings on a test target with
# if(BUILD_TESTING).
set(ZORV_TEST_DIR ${CMAKE_BINARY_DIR}/tests)

if(BUILD_TESTING)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(zorv_add_gtest name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZORV_TEST_DIR})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${ZORV_TEST_DIR}
                       PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT 120)
endfunction()

function(zorv_add_qt_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZORV_TEST_DIR}
                                           AUTOMOC ON)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${ZORV_TEST_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
                                           TIMEOUT 120)
endfunction()
