# SPDX-License-Identifier: GPL-3.0-or-later
# The baseline plug-in that bench/gimp_blenvex_bench.sh times blenvex
# against: the same host work as blenvex without the smoothing.

# Only where GIMP 2.10 is: the baseline is a GIMP 2.10 plug-in.
if(NOT HAVE_GIMP2)
  return()
endif()

add_executable(bench_blenvex_baseline ${CMAKE_CURRENT_SOURCE_DIR}/baseline_plugin.cc)
target_link_libraries(bench_blenvex_baseline PRIVATE PkgConfig::GIMP)
set_target_properties(bench_blenvex_baseline PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/plugins)
