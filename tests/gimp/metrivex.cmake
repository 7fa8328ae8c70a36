# SPDX-License-Identifier: GPL-3.0-or-later
# metrivex in the real GIMP 2.10: batch calls of "area" on images the cases
# build (metrivex.sh), and the dialog driven under a virtual screen
# (metrivex-dialog.sh).

# Only where GIMP 2.10 is: the GIMP 2.10 plug-in.
if(NOT HAVE_GIMP2)
  return()
endif()

set(metrivex_batch bash ${CMAKE_CURRENT_LIST_DIR}/metrivex.sh $<TARGET_FILE:metrivex>)
gimp_add_test(NAME gimp_metrivex_batch COMMAND ${metrivex_batch})
# The same cases in GIMP set to German: what scripts get is the same in
# every language.
gimp_add_test(NAME gimp_metrivex_batch_de ENV H_LOCALE=de_DE.UTF-8 H_LANGUAGE=de
  COMMAND ${metrivex_batch})

# plug-in-metrivex-area, the count under the tolerance rule.
gimp_add_test(NAME gimp_metrivex_rule
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metrivex-rule.sh $<TARGET_FILE:metrivex>)

# The dialog under a virtual screen; then the same in GIMP set to German
# and to Japanese: the dialog's texts and the readout's decimal separator
# in the language, what scripts get unchanged.
set(metrivex_dialog bash ${CMAKE_CURRENT_LIST_DIR}/metrivex-dialog.sh)
gimp_add_test(NAME gimp_metrivex_dialog WINDOW COMMAND ${metrivex_dialog} $<TARGET_FILE:metrivex>)
foreach(language de ja)
  gimp_add_test(NAME gimp_metrivex_dialog_${language} WINDOW
    COMMAND ${metrivex_dialog} --language ${language} $<TARGET_FILE:metrivex>)
endforeach()
