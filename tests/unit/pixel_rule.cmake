# SPDX-License-Identifier: GPL-3.0-or-later
# blenvex's pixel rule, plainly and under the sanitizers, once for each code
# path: as built (AVX2 where the processor has it), with SSE2 only, and
# without SIMD (the portable scan and blend).
add_dual_test(pixel_rule_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_rule_test.cc ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc)
add_dual_test(pixel_rule_sse2_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_rule_test.cc ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
  DEFINES EDGE_SMOOTH_NO_AVX2)
add_dual_test(pixel_rule_portable_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_rule_test.cc ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
  DEFINES EDGE_SMOOTH_NO_SIMD)
# The rule in 16- and 32-bit integer, float and double channels.
add_dual_test(pixel_rule_deep_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_rule_deep_test.cc ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
          ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule_deep.cc)
# Beyond the edges: repeated or wrapped, in every layout and type, once for
# each code path of the 8-bit row functions.
set(pixel_rule_edges_sources ${CMAKE_CURRENT_LIST_DIR}/pixel_rule_edges_test.cc
    ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule_deep.cc)
add_dual_test(pixel_rule_edges_test SOURCES ${pixel_rule_edges_sources})
add_dual_test(pixel_rule_edges_sse2_test SOURCES ${pixel_rule_edges_sources} DEFINES EDGE_SMOOTH_NO_AVX2)
add_dual_test(pixel_rule_edges_portable_test SOURCES ${pixel_rule_edges_sources} DEFINES EDGE_SMOOTH_NO_SIMD)
