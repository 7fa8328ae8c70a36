# SPDX-License-Identifier: GPL-3.0-or-later
# Google Benchmark of blenvex's row functions against memcpy of the same rows.
add_executable(pixel_rule_bench ${CMAKE_CURRENT_LIST_DIR}/pixel_rule_bench.cc)
target_link_libraries(pixel_rule_bench PRIVATE edge_smooth_core benchmark::benchmark)
set_target_properties(pixel_rule_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
