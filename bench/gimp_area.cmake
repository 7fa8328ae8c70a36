# The baseline plug-in that bench/gimp_area_bench.sh times metrivex's "area"
# against: the same reads of the drawable and the selection, no count.
add_executable(bench_area_baseline ${CMAKE_CURRENT_SOURCE_DIR}/area_baseline_plugin.cc)
target_link_libraries(bench_area_baseline PRIVATE PkgConfig::GIMP)
set_target_properties(bench_area_baseline PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/plugins)
