# SPDX-License-Identifier: GPL-3.0-or-later
# The null area operation that bench/gimp3_filter_bench.sh times the GEGL
# operation vex:blenvex against (a one-pixel area filter that copies), as a
# GEGL module of the bench's own; never installed.
if(NOT HAVE_GIMP3)
  return()
endif()

pkg_check_modules(BENCH_GEGL REQUIRED IMPORTED_TARGET gegl-0.4)
add_library(bench_null_area_op MODULE ${CMAKE_CURRENT_LIST_DIR}/null_area_op.c)
# gegl-op.h includes this file again by name (GEGL_OP_C_SOURCE).
target_include_directories(bench_null_area_op PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(bench_null_area_op PRIVATE "BENCH_OP_NAME=\"vex:bench-null-area\"")
target_link_libraries(bench_null_area_op PRIVATE PkgConfig::BENCH_GEGL)
set_target_properties(bench_null_area_op PROPERTIES PREFIX "" OUTPUT_NAME bench-null-area
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench-gegl)
