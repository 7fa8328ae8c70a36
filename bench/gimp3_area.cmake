# SPDX-License-Identifier: GPL-3.0-or-later
# The baseline plug-in that bench/gimp3_area_bench.sh times metrivex's GIMP 3
# "area" against: the same GeglBuffer reads of the drawable and the
# selection, no count. Linked with libgimpui and GTK 3 as metrivex is, so
# that starting either costs the same.
if(HAVE_GIMP3)
  add_executable(bench_area_baseline_gimp3 ${CMAKE_CURRENT_LIST_DIR}/area_baseline_gimp3.cc)
  target_link_options(bench_area_baseline_gimp3 PRIVATE "LINKER:--no-as-needed")
  target_link_libraries(bench_area_baseline_gimp3 PRIVATE
    area_measure_core gimp3_plugin PkgConfig::GIMP3 PkgConfig::GIMPUI3 PkgConfig::GTK3)
  set_target_properties(bench_area_baseline_gimp3 PROPERTIES OUTPUT_NAME bench-area-baseline
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/plugins-gimp3)
endif()
