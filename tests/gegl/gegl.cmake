# SPDX-License-Identifier: GPL-3.0-or-later
# GEGL's command-line tool gegl (Debian package gegl) running vex:blenvex
# from the user's GEGL folder, against the plain reference rule.
if(NOT HAVE_GEGL)
  return()
endif()

find_package(PNG REQUIRED)
add_executable(gegl_png_check ${PROJECT_SOURCE_DIR}/tests/gegl/gegl_png_check.cc)
target_include_directories(gegl_png_check PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(gegl_png_check PRIVATE test_png_io)

add_test(NAME gegl_tool_blenvex
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/gegl_tool_test.sh
          $<TARGET_FILE:blenvex_gegl> $<TARGET_FILE:png_tool> $<TARGET_FILE:gegl_png_check>)
set_tests_properties(gegl_tool_blenvex PROPERTIES TIMEOUT 300)
