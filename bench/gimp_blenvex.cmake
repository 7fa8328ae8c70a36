# SPDX-License-Identifier: GPL-3.0-or-later
# The baseline plug-in that bench/gimp_blenvex_bench.sh times blenvex
# against: the same host work as blenvex without the smoothing.

# Only where GIMP 2.10 is: the baseline is a GIMP 2.10 plug-in.
if(NOT HAVE_GIMP2)
  return()
endif()

add_bench_plugin(bench_blenvex_baseline 2 ${CMAKE_CURRENT_SOURCE_DIR}/baseline_plugin.cc)
