# Adds every immediate sub-folder of DIR that holds a CMakeLists.txt, in name order.
function(veyra_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# veyra_add_gtest(NAME SOURCES... LIBS ... [LABELS ...] [QT] [ENVIRONMENT VAR=VALUE])
# One GoogleTest executable whose tests are registered with ctest one by one.
# QT: a window test, with the offscreen platform and one application object
# (tests/support/qt) instead of GoogleTest's own main.
# ENVIRONMENT: one variable the tests run with (e.g. a screen configuration of
# the offscreen platform: QT_QPA_PLATFORM=offscreen:configfile=FILE).
function(veyra_add_gtest name)
  cmake_parse_arguments(ARG "QT" "TIMEOUT;ENVIRONMENT" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} veyra_qt_test_support veyra_qt_test_main
                          GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE VEYRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VEYRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(extra)
  if(ARG_ENVIRONMENT)
    set(extra ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ${extra})
endfunction()
