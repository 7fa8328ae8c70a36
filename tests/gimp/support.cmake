# SPDX-License-Identifier: GPL-3.0-or-later
# Tools the real-GIMP tests share: exact PNG input and output, the test-image
# generator and file comparison (png_tool), and blenvex's checker against the
# plain reference rule. The PNG code has its own unit test, and a self-test
# shows that the checker and the harness fail when they should.
find_package(PNG REQUIRED)

add_library(test_png_io STATIC ${PROJECT_SOURCE_DIR}/tests/support/png_io.cc
                               ${PROJECT_SOURCE_DIR}/tests/support/png_guard.cc)
target_include_directories(test_png_io PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_png_io PUBLIC PNG::PNG)

add_executable(png_tool ${PROJECT_SOURCE_DIR}/tests/support/png_tool.cc)
target_link_libraries(png_tool PRIVATE test_png_io)

add_executable(blenvex_check ${PROJECT_SOURCE_DIR}/tests/support/blenvex_check.cc)
target_link_libraries(blenvex_check PRIVATE test_png_io)

add_dual_test(png_io_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/support/png_io.cc
          ${PROJECT_SOURCE_DIR}/tests/support/png_guard.cc
          ${PROJECT_SOURCE_DIR}/tests/support/png_io_test.cc
  LIBS PNG::PNG)

# The self-test once in each GIMP this machine has.
set(harness_selftest bash ${CMAKE_CURRENT_LIST_DIR}/selftest.sh
  $<TARGET_FILE:png_tool> $<TARGET_FILE:blenvex_check>)
if(HAVE_GIMP2)
  gimp_add_test(NAME gimp_harness_selftest ENV H_GIMP_HOST=2 COMMAND ${harness_selftest})
endif()
if(HAVE_GIMP3)
  gimp_add_test(NAME gimp3_harness_selftest ENV H_GIMP_HOST=3 COMMAND ${harness_selftest})
endif()
