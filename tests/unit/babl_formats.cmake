# SPDX-License-Identifier: GPL-3.0-or-later
# What a babl format is made of (babl_formats/), and blenvex's rule for it
# (edge_smooth/babl/), on babl as installed, plainly and under the
# sanitizers.
if(HAVE_GEGL)
  add_dual_test(babl_formats_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/babl_formats_test.cc ${EDGE_SMOOTH_BABL_SOURCES}
            ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
            ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule_deep.cc
    LIBS PkgConfig::GEGL)
endif()
