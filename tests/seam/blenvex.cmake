# SPDX-License-Identifier: GPL-3.0-or-later
# blenvex's run procedure and driver, linked against the libgimp stand-ins.

# Only where GIMP 2.10 is: blenvex's GIMP 2.10 adapter.
if(NOT HAVE_GIMP2)
  return()
endif()

add_dual_test(blenvex_run_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/seam/blenvex_run_test.cc
    ${PROJECT_SOURCE_DIR}/edge_smooth/gimp2/blenvex.cc
    ${PROJECT_SOURCE_DIR}/edge_smooth/gimp2/smooth_drawable.cc
    ${VEX_INTL_SOURCES}
    ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
    ${PROJECT_SOURCE_DIR}/tests/support/fake_gimp.cc
  LIBS fake_gimp_host)

# The driver smooths on a worker thread between the host transfers: the same
# tests again under ThreadSanitizer.
add_executable(blenvex_run_test_tsan
  ${PROJECT_SOURCE_DIR}/tests/seam/blenvex_run_test.cc
  ${PROJECT_SOURCE_DIR}/edge_smooth/gimp2/blenvex.cc
  ${PROJECT_SOURCE_DIR}/edge_smooth/gimp2/smooth_drawable.cc
  ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
  ${VEX_INTL_SOURCES}
  ${PROJECT_SOURCE_DIR}/tests/support/fake_gimp.cc)
target_include_directories(blenvex_run_test_tsan PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(blenvex_run_test_tsan PRIVATE -fsanitize=thread -O1 -g)
target_link_options(blenvex_run_test_tsan PRIVATE -fsanitize=thread)
target_link_libraries(blenvex_run_test_tsan PRIVATE GTest::gtest GTest::gtest_main fake_gimp_host)
add_test(NAME blenvex_run_test_tsan COMMAND blenvex_run_test_tsan)
set_tests_properties(blenvex_run_test_tsan PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
