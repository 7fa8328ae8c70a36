# SPDX-License-Identifier: GPL-3.0-or-later
# metrivex's host-free core: conversion, readout text, entry parsing and the
# per-row match count; the region labelling.
add_dual_test(area_core_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/area_core_test.cc ${AREA_MEASURE_CORE_SOURCES})

# The region labelling against a flood fill, and the flag rows it is fed.
add_dual_test(regions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/regions_test.cc ${AREA_MEASURE_CORE_SOURCES})

# The resolution a PNG, TIFF or JPEG header stores, as metrivex-area's
# engine reads it (no libvips needed), and its snapping to whole numbers.
add_dual_test(resolution_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resolution_test.cc
          ${PROJECT_SOURCE_DIR}/batch_engine/resolution.cc ${AREA_MEASURE_CORE_SOURCES})

# The DPI the dialog's "From image" button takes from an image's resolution.
add_dual_test(image_dpi_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_dpi_test.cc ${AREA_MEASURE_CORE_SOURCES})

# The colour tolerance: CIEDE2000 against the published pairs (a copy of
# the table in data/), sRGB to CIELAB, and the nearest-colour rule.
add_dual_test(colour_rule_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/colour_rule_test.cc ${AREA_MEASURE_CORE_SOURCES}
  DEFINES CIEDE2000_PAIRS="${CMAKE_CURRENT_LIST_DIR}/data/ciede2000-sharma-2005.csv")

# The batch commands' GIMP route without GIMP: Script-Fu text, reasons,
# command lines.
pkg_check_modules(GIMP_HOST_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_dual_test(gimp_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gimp_host_test.cc ${PROJECT_SOURCE_DIR}/batch_engine/gimp_host.cc
          ${PROJECT_BINARY_DIR}/batch_engine/scripts.cc
  LIBS PkgConfig::GIMP_HOST_GLIB)

# What the GIMP adapters keep of the tolerance rule (the record, the dialog's
# entries) and the dialog's recount from its per-pixel keys.
add_dual_test(tolerance_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tolerance_settings_test.cc ${AREA_MEASURE_CORE_SOURCES})

# The host-free part of the measurement dialog: its texts, the rule entries
# and the recount from the last count's keys.
add_dual_test(measure_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/measure_state_test.cc ${AREA_MEASURE_CORE_SOURCES})

# The strips the GIMP 3 count reads along the host's tiles (a header of the
# GIMP 3 adapter that holds no libgimp header).
add_dual_test(area_tile_strips_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/area_tile_strips_test.cc)
