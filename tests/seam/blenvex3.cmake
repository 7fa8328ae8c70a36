# SPDX-License-Identifier: GPL-3.0-or-later
# blenvex's GIMP 3 run logic and strip driver, linked against the libgimp 3
# stand-ins (with real GEGL and babl), plainly and under the sanitizers.
if(HAVE_GIMP3)
  add_dual_test(blenvex3_run_test
    SOURCES
      ${PROJECT_SOURCE_DIR}/tests/seam/blenvex3_run_test.cc
      ${PROJECT_SOURCE_DIR}/edge_smooth/gimp3/run.cc
      ${PROJECT_SOURCE_DIR}/edge_smooth/gimp3/smooth_drawable.cc
      ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
      ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule_deep.cc
      ${EDGE_SMOOTH_BABL_SOURCES}
      ${PROJECT_SOURCE_DIR}/tests/support/fake_gimp3.cc
    LIBS fake_gimp3_host)
endif()
