# SPDX-License-Identifier: GPL-3.0-or-later
# The GIMP 3 plug-in that bench/gimp3_blenvex_bench.sh times blenvex against
# (the same host work without the smoothing) and fills its test images with.
if(NOT HAVE_GIMP3)
  return()
endif()

add_executable(bench_blenvex3_baseline ${CMAKE_CURRENT_SOURCE_DIR}/baseline3_plugin.cc)
target_link_libraries(bench_blenvex3_baseline PRIVATE gimp3_plugin PkgConfig::GIMP3)
set_target_properties(bench_blenvex3_baseline PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/plugins-gimp3)
