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

  set(blenvex3_files
    $<TARGET_FILE:blenvex_gimp3> $<TARGET_FILE:raw_pixels> $<TARGET_FILE:blenvex3_check>)
  gimp_add_test(NAME gimp3_blenvex_batch
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex.sh ${blenvex3_files})
  gimp_add_test(NAME gimp3_blenvex_undo WINDOW
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex-undo.sh ${blenvex3_files})
endif()

# The GEGL operation vex:blenvex as a filter in the batch GIMP 3: merged,
# inside selections, live and in an XCF, beside the plug-in.
if(HAVE_GIMP3 AND TARGET blenvex_gegl)
  set(blenvex3_filter_files $<TARGET_FILE:blenvex_gegl> ${blenvex3_files})
  gimp_add_test(NAME gimp3_blenvex_filter
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex-filter.sh ${blenvex3_filter_files})
  set(blenvex3_dialog bash ${CMAKE_CURRENT_LIST_DIR}/run-blenvex-filter-dialog.sh)
  gimp_add_test(NAME gimp3_blenvex_filter_dialog WINDOW_LARGE
    COMMAND ${blenvex3_dialog} ${blenvex3_filter_files})
  # The same in GIMP 3 set to German and to Japanese: the menus walked in the
  # language, the operation's description read back in it.
  foreach(language de ja)
    gimp_add_test(NAME gimp3_blenvex_filter_dialog_${language} WINDOW_LARGE
      COMMAND ${blenvex3_dialog} --language ${language} ${blenvex3_filter_files})
  endforeach()
endif()
