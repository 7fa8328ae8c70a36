# SPDX-License-Identifier: GPL-3.0-or-later
# metrivex's measurement dialog, built in-process with the real GTK+ 2 on a
# virtual screen; the host's count and resolution are the test's own
# stand-ins and gimp_gtkrc comes from the libgimp stand-ins.

# Only where GIMP 2.10 is: the GTK+ 2 dialog.
if(NOT HAVE_GIMP2)
  return()
endif()

add_dual_test(area_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/area_dialog_test.cc ${AREA_MEASURE_DIALOG_SOURCES}
          ${AREA_MEASURE_CORE_SOURCES}
  LIBS fake_gimp_area PkgConfig::GTK2
  WRAPPER ${XVFB_RUN})

# The same program where there is no display at all: the dialog must give up
# without ending the process.
add_test(NAME area_dialog_test_no_display
  COMMAND env -u DISPLAY $<TARGET_FILE:area_dialog_test>
          --gtest_filter=MeasureDialogWithoutDisplay.*)
