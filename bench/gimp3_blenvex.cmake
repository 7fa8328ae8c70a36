# SPDX-License-Identifier: GPL-3.0-or-later
# The GIMP 3 plug-in that bench/gimp3_blenvex_bench.sh times blenvex against
# (the same host work without the smoothing) and fills its test images with.
if(NOT HAVE_GIMP3)
  return()
endif()

add_bench_plugin(bench_blenvex3_baseline 3 ${CMAKE_CURRENT_SOURCE_DIR}/baseline3_plugin.cc
  gimp3_plugin)
