# SPDX-License-Identifier: GPL-3.0-or-later
# The baseline plug-ins that bench/gimp_area_bench.sh times metrivex's "area"
# against: the same reads of the drawable and the selection, no count; the
# second also links GTK+ 2 (kept even though it calls nothing of it), as
# metrivex links it for its dialog.

# Only where GIMP 2.10 is: the baselines are GIMP 2.10 plug-ins.
if(NOT HAVE_GIMP2)
  return()
endif()

add_bench_plugin(bench_area_baseline 2 ${CMAKE_CURRENT_SOURCE_DIR}/area_baseline_plugin.cc)
add_bench_plugin(bench_area_baseline_gtk 2 ${CMAKE_CURRENT_SOURCE_DIR}/area_baseline_plugin.cc
  PkgConfig::GTK2)
target_compile_definitions(bench_area_baseline_gtk PRIVATE
  BASELINE_PROCEDURE="bench_area_baseline_gtk")
target_link_options(bench_area_baseline_gtk PRIVATE "LINKER:--no-as-needed")
