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
endif()
