# SPDX-License-Identifier: GPL-3.0-or-later
# The baseline plug-ins that bench/gimp_area_bench.sh times metrivex's "area"
# against: the same reads of the drawable and the selection, no count; the
# second also links GTK+ 2 (kept even though it calls nothing of it), as
# metrivex links it for its dialog.

# Only where GIMP 2.10 is: the baselines are GIMP 2.10 plug-ins.
if(NOT HAVE_GIMP2)
  return()
endif()

add_executable(bench_area_baseline ${CMAKE_CURRENT_SOURCE_DIR}/area_baseline_plugin.cc)
target_link_libraries(bench_area_baseline PRIVATE PkgConfig::GIMP)

add_executable(bench_area_baseline_gtk ${CMAKE_CURRENT_SOURCE_DIR}/area_baseline_plugin.cc)
target_compile_definitions(bench_area_baseline_gtk PRIVATE
  BASELINE_PROCEDURE="bench_area_baseline_gtk")
target_link_options(bench_area_baseline_gtk PRIVATE "LINKER:--no-as-needed")
target_link_libraries(bench_area_baseline_gtk PRIVATE PkgConfig::GIMP PkgConfig::GTK2)

set_target_properties(bench_area_baseline bench_area_baseline_gtk PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/plugins)
