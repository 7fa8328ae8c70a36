# SPDX-License-Identifier: GPL-3.0-or-later
# blenvex in the real GIMP 2.10: batch cases compared byte for byte with the
# plain reference rule, and one undo in a GIMP window under a virtual screen.

# Only where GIMP 2.10 is: the GIMP 2.10 plug-in.
if(NOT HAVE_GIMP2)
  return()
endif()

add_test(NAME gimp_blenvex_batch
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex.sh
          $<TARGET_FILE:blenvex> $<TARGET_FILE:blenvex_check> $<TARGET_FILE:png_tool>)
set_tests_properties(gimp_blenvex_batch PROPERTIES TIMEOUT 600 LABELS gimp)

add_test(NAME gimp_blenvex_undo
  COMMAND ${XVFB_RUN}
          bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex-undo.sh
          $<TARGET_FILE:blenvex> $<TARGET_FILE:blenvex_check> $<TARGET_FILE:png_tool>)
# Every test that starts xvfb-run -a takes the same lock: two runs starting
# at once can pick the same display.
set_tests_properties(gimp_blenvex_undo PROPERTIES TIMEOUT 600 LABELS gimp
  RESOURCE_LOCK xvfb_display)
