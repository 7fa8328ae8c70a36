# blenvex's pixel rule, plainly and under the sanitizers; and again built
# without SIMD, so the portable block scan is held to the same tests.
add_dual_test(pixel_rule_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_rule_test.cc ${PROJECT_SOURCE_DIR}/edge_smooth/pixel_rule.cc)
add_dual_test(pixel_rule_portable_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixel_rule_test.cc ${PROJECT_SOURCE_DIR}/edge_smooth/pixel_rule.cc
  DEFINES EDGE_SMOOTH_NO_SIMD)
