# SPDX-License-Identifier: GPL-3.0-or-later
# blenvex in the real GIMP 3 (3.0 or 3.2): batch cases in gimp-console-3.x compared bit
# for bit with the plain reference rules at every precision, through a
# test-only plug-in that moves a drawable's exact pixels in and out of raw
# files; and one undo in a GIMP 3 window under a virtual screen.
if(HAVE_GIMP3)
  pkg_check_modules(BLENVEX3_BABL REQUIRED IMPORTED_TARGET babl-0.1)

  add_executable(raw_pixels ${CMAKE_CURRENT_LIST_DIR}/raw_pixels_plugin.cc)
  target_include_directories(raw_pixels PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(raw_pixels PRIVATE gimp3_plugin PkgConfig::GIMP3)
  set_target_properties(raw_pixels PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/test-plugins-gimp3)

  add_executable(blenvex3_check ${CMAKE_CURRENT_LIST_DIR}/blenvex3_check.cc)
  target_include_directories(blenvex3_check PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(blenvex3_check PRIVATE PkgConfig::BLENVEX3_BABL)

  add_test(NAME gimp3_blenvex_batch
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex.sh
            $<TARGET_FILE:blenvex_gimp3> $<TARGET_FILE:raw_pixels> $<TARGET_FILE:blenvex3_check>)
  set_tests_properties(gimp3_blenvex_batch PROPERTIES TIMEOUT 600 LABELS gimp)
endif()

if(HAVE_GIMP3)
  add_test(NAME gimp3_blenvex_undo
    COMMAND ${XVFB_RUN}
            bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex-undo.sh
            $<TARGET_FILE:blenvex_gimp3> $<TARGET_FILE:raw_pixels> $<TARGET_FILE:blenvex3_check>)
  # Every test that starts xvfb-run -a takes the same lock: two runs starting
  # at once can pick the same display.
  set_tests_properties(gimp3_blenvex_undo PROPERTIES TIMEOUT 600 LABELS gimp
    RESOURCE_LOCK xvfb_display)
endif()

# The GEGL operation vex:blenvex as a filter in the batch GIMP 3: merged,
# inside selections, live and in an XCF, beside the plug-in.
if(HAVE_GIMP3 AND TARGET blenvex_gegl)
  add_test(NAME gimp3_blenvex_filter
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex-filter.sh
            $<TARGET_FILE:blenvex_gegl> $<TARGET_FILE:blenvex_gimp3> $<TARGET_FILE:raw_pixels>
            $<TARGET_FILE:blenvex3_check>)
  set_tests_properties(gimp3_blenvex_filter PROPERTIES TIMEOUT 600 LABELS gimp)
endif()

if(HAVE_GIMP3 AND TARGET blenvex_gegl)
  add_test(NAME gimp3_blenvex_filter_dialog
    COMMAND ${XVFB_RUN_LARGE}
            bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex-filter-dialog.sh
            $<TARGET_FILE:blenvex_gegl> $<TARGET_FILE:blenvex_gimp3> $<TARGET_FILE:raw_pixels>
            $<TARGET_FILE:blenvex3_check>)
  set_tests_properties(gimp3_blenvex_filter_dialog PROPERTIES TIMEOUT 600 LABELS gimp
    RESOURCE_LOCK xvfb_display)
  # The same in GIMP 3 set to German and to Japanese: the menus walked in the
  # language, the operation's description read back in it.
  foreach(language de ja)
    add_test(NAME gimp3_blenvex_filter_dialog_${language}
      COMMAND ${XVFB_RUN_LARGE}
              bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex-filter-dialog.sh --language ${language}
              $<TARGET_FILE:blenvex_gegl> $<TARGET_FILE:blenvex_gimp3> $<TARGET_FILE:raw_pixels>
              $<TARGET_FILE:blenvex3_check>)
    set_tests_properties(gimp3_blenvex_filter_dialog_${language} PROPERTIES TIMEOUT 600 LABELS gimp
      RESOURCE_LOCK xvfb_display)
  endforeach()
endif()
