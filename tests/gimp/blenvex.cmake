# SPDX-License-Identifier: GPL-3.0-or-later
# blenvex in the real GIMP 2.10: batch cases compared byte for byte with the
# plain reference rule, and one undo in a GIMP window under a virtual screen.

# Only where GIMP 2.10 is: the GIMP 2.10 plug-in.
if(NOT HAVE_GIMP2)
  return()
endif()

set(blenvex_files $<TARGET_FILE:blenvex> $<TARGET_FILE:blenvex_check> $<TARGET_FILE:png_tool>)
gimp_add_test(NAME gimp_blenvex_batch
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex.sh ${blenvex_files})
gimp_add_test(NAME gimp_blenvex_undo WINDOW
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex-undo.sh ${blenvex_files})
