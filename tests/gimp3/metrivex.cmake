# SPDX-License-Identifier: GPL-3.0-or-later
# metrivex in the real GIMP 3 (3.0 or 3.2, gimp-console-3.x): batch calls of "area" on
# images the cases build, in two sessions with one profile (metrivex.sh),
# and the dialog driven under a virtual screen (tests/gimp/metrivex-dialog.sh,
# which runs this folder's metrivex-dialog.scm and tests/gimp/metrivex-dialog-cases.scm
# in GIMP 3).
if(HAVE_GIMP3)
  set(metrivex3_batch bash ${CMAKE_CURRENT_LIST_DIR}/metrivex.sh $<TARGET_FILE:metrivex_gimp3>)
  gimp_add_test(NAME gimp3_metrivex_batch COMMAND ${metrivex3_batch})
  # The same cases in GIMP 3 set to German: what scripts get is the same in
  # every language (the one message a case reads is in German).
  gimp_add_test(NAME gimp3_metrivex_batch_de ENV H_LOCALE=de_DE.UTF-8 H_LANGUAGE=de
    COMMAND ${metrivex3_batch})

  # plug-in-metrivex-area, the count under the tolerance rule.
  gimp_add_test(NAME gimp3_metrivex_rule ENV H_GIMP_HOST=3
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/gimp/metrivex-rule.sh $<TARGET_FILE:metrivex_gimp3>)

  # The dialog under a virtual screen; then the same in GIMP 3 set to German
  # and to Japanese: the dialog's texts and the readout's decimal separator
  # in the language, what scripts get unchanged.
  set(metrivex3_dialog bash ${PROJECT_SOURCE_DIR}/tests/gimp/metrivex-dialog.sh)
  gimp_add_test(NAME gimp3_metrivex_dialog WINDOW ENV H_GIMP_HOST=3
    COMMAND ${metrivex3_dialog} $<TARGET_FILE:metrivex_gimp3>)
  foreach(language de ja)
    gimp_add_test(NAME gimp3_metrivex_dialog_${language} WINDOW ENV H_GIMP_HOST=3
      COMMAND ${metrivex3_dialog} --language ${language} $<TARGET_FILE:metrivex_gimp3>)
  endforeach()
endif()
