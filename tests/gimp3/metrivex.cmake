# SPDX-License-Identifier: GPL-3.0-or-later
# metrivex in the real GIMP 3 (3.0 or 3.2, gimp-console-3.x): batch calls of "area" on
# images the cases build, in two sessions with one profile (metrivex.sh),
# and the dialog driven under a virtual screen (tests/gimp/metrivex-dialog.sh,
# which runs this folder's metrivex-dialog.scm and tests/gimp/metrivex-dialog-cases.scm
# in GIMP 3).
if(HAVE_GIMP3)
  add_test(NAME gimp3_metrivex_batch
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metrivex.sh $<TARGET_FILE:metrivex_gimp3>)
  set_tests_properties(gimp3_metrivex_batch PROPERTIES TIMEOUT 600 LABELS gimp)
  # The same cases in GIMP 3 set to German: what scripts get is the same in
  # every language (the one message a case reads is in German).
  add_test(NAME gimp3_metrivex_batch_de
    COMMAND env H_LOCALE=de_DE.UTF-8 H_LANGUAGE=de
            bash ${CMAKE_CURRENT_LIST_DIR}/metrivex.sh $<TARGET_FILE:metrivex_gimp3>)
  set_tests_properties(gimp3_metrivex_batch_de PROPERTIES TIMEOUT 600 LABELS gimp)
endif()

if(HAVE_GIMP3)
  # plug-in-metrivex-area, the count under the tolerance rule.
  add_test(NAME gimp3_metrivex_rule
    COMMAND env H_GIMP_HOST=3 bash ${PROJECT_SOURCE_DIR}/tests/gimp/metrivex-rule.sh
            $<TARGET_FILE:metrivex_gimp3>)
  set_tests_properties(gimp3_metrivex_rule PROPERTIES TIMEOUT 600 LABELS gimp)
endif()

if(HAVE_GIMP3)
  # The lock keeps runs that pick a virtual display from starting together.
  add_test(NAME gimp3_metrivex_dialog
    COMMAND env H_GIMP_HOST=3 ${XVFB_RUN}
            bash ${PROJECT_SOURCE_DIR}/tests/gimp/metrivex-dialog.sh $<TARGET_FILE:metrivex_gimp3>)
  set_tests_properties(gimp3_metrivex_dialog PROPERTIES TIMEOUT 600 LABELS gimp
    RESOURCE_LOCK xvfb_display)
  # The same in GIMP 3 set to German and to Japanese: the dialog's texts
  # and the readout's decimal separator in the language, what scripts get
  # unchanged.
  foreach(language de ja)
    add_test(NAME gimp3_metrivex_dialog_${language}
      COMMAND env H_GIMP_HOST=3 ${XVFB_RUN}
              bash ${PROJECT_SOURCE_DIR}/tests/gimp/metrivex-dialog.sh --language ${language}
              $<TARGET_FILE:metrivex_gimp3>)
    set_tests_properties(gimp3_metrivex_dialog_${language} PROPERTIES TIMEOUT 600 LABELS gimp
      RESOURCE_LOCK xvfb_display)
  endforeach()
endif()
