# SPDX-License-Identifier: GPL-3.0-or-later
# Google Benchmark of the GEGL operation's pixel work per tile against a copy
# with the same reads and writes.
if(NOT HAVE_GEGL)
  return()
endif()
add_executable(gegl_op_bench ${CMAKE_CURRENT_LIST_DIR}/gegl_op_bench.cc
  ${PROJECT_SOURCE_DIR}/edge_smooth/gegl/blenvex_process.cc ${EDGE_SMOOTH_BABL_SOURCES})
target_link_libraries(gegl_op_bench PRIVATE edge_smooth_core PkgConfig::GEGL benchmark::benchmark)
set_target_properties(gegl_op_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
