# SPDX-License-Identifier: GPL-3.0-or-later
# Google Benchmark of the Metrivex dialog's recount after an edit of the
# tolerance or the smallest region, from the keys its last count kept.
add_executable(dialog_recount_bench ${CMAKE_CURRENT_LIST_DIR}/dialog_recount_bench.cc)
target_link_libraries(dialog_recount_bench PRIVATE area_measure_core benchmark::benchmark)
set_target_properties(dialog_recount_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
