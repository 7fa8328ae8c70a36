# SPDX-License-Identifier: GPL-3.0-or-later
# metrivex in the real GIMP 2.10: batch calls of "area" on images the cases
# build (metrivex.sh), and the dialog driven under a virtual screen
# (metrivex-dialog.sh).

# Only where GIMP 2.10 is: the GIMP 2.10 plug-in.
if(NOT HAVE_GIMP2)
  return()
endif()

add_test(NAME gimp_metrivex_batch
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metrivex.sh $<TARGET_FILE:metrivex>)
set_tests_properties(gimp_metrivex_batch PROPERTIES TIMEOUT 600 LABELS gimp)

# plug-in-metrivex-area, the count under the tolerance rule.
add_test(NAME gimp_metrivex_rule
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metrivex-rule.sh $<TARGET_FILE:metrivex>)
set_tests_properties(gimp_metrivex_rule PROPERTIES TIMEOUT 600 LABELS gimp)

# xvfb-run -a picks a free display by looking for lock files, which two runs
# starting at the same moment can both find free; the lock keeps the runs
# that take it from starting together.
add_test(NAME gimp_metrivex_dialog
  COMMAND ${XVFB_RUN}
          bash ${CMAKE_CURRENT_LIST_DIR}/metrivex-dialog.sh $<TARGET_FILE:metrivex>)
set_tests_properties(gimp_metrivex_dialog PROPERTIES TIMEOUT 600 LABELS gimp
  RESOURCE_LOCK xvfb_display)
