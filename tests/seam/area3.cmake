# SPDX-License-Identifier: GPL-3.0-or-later
# metrivex's GIMP 3 run function, count and settings against the libgimp 3
# stand-ins (real GEGL and babl, and libgimpbase for parasites and value
# arrays), with a stand-in dialog, plainly and under the sanitizers.
if(HAVE_GIMP3)
  add_dual_test(area3_run_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/area3_run_test.cc ${AREA_MEASURE_GIMP3_RUN_SOURCES}
            ${AREA_MEASURE_CORE_SOURCES}
    LIBS fake_gimp3_area)
endif()
