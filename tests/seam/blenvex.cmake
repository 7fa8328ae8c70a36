# blenvex's run procedure and driver, linked against the libgimp stand-ins.
add_dual_test(blenvex_run_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/seam/blenvex_run_test.cc
    ${PROJECT_SOURCE_DIR}/edge_smooth/blenvex.cc
    ${PROJECT_SOURCE_DIR}/edge_smooth/smooth_drawable.cc
    ${PROJECT_SOURCE_DIR}/edge_smooth/pixel_rule.cc
    ${PROJECT_SOURCE_DIR}/tests/support/fake_gimp.cc
  LIBS fake_gimp_host)
