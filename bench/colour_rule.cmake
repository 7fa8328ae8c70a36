# SPDX-License-Identifier: GPL-3.0-or-later
# Google Benchmark of metrivex's colour tolerance over rows of a scan-like
# picture, 8-bit, 16-bit and float, against the exact match.
add_executable(colour_rule_bench ${CMAKE_CURRENT_LIST_DIR}/colour_rule_bench.cc)
target_link_libraries(colour_rule_bench PRIVATE area_measure_core benchmark::benchmark)
set_target_properties(colour_rule_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
