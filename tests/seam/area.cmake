# SPDX-License-Identifier: GPL-3.0-or-later
# metrivex's registration, run procedure and pixel count against the libgimp
# stand-ins, with a stand-in dialog and a trace hook that records.

# Only where GIMP 2.10 is: metrivex's GIMP 2.10 adapter.
if(NOT HAVE_GIMP2)
  return()
endif()

add_dual_test(area_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/area_run_test.cc ${AREA_MEASURE_RUN_SOURCES}
          ${AREA_MEASURE_CORE_SOURCES}
  LIBS fake_gimp_area)
