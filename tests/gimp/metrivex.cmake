# metrivex in the real GIMP 2.10: batch calls of "area" on images the cases
# build (metrivex.sh), and the dialog driven under a virtual screen
# (metrivex-dialog.sh).
add_test(NAME gimp_metrivex_batch
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metrivex.sh $<TARGET_FILE:metrivex>)
set_tests_properties(gimp_metrivex_batch PROPERTIES TIMEOUT 600 LABELS gimp)
