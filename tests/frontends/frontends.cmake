# The batch front-ends in bin/ and the bundled samples: the generator of the
# sample images, and tests that run the front-ends in the real GIMP against
# the plug-ins of this build.
add_executable(make_samples ${PROJECT_SOURCE_DIR}/samples/make_samples.cc)
target_link_libraries(make_samples PRIVATE test_png_io)

# The front-ends run in the real GIMP with the plug-ins of this build
# (GIMP_BATCH_PLUGINS points there), so an installed copy cannot stand in:
# GIMP 2.10's plug-ins where it is the GIMP here, else GIMP 3's.
if(TARGET blenvex AND TARGET metrivex)
  set(frontends_blenvex blenvex)
  set(frontends_metrivex metrivex)
elseif(TARGET blenvex_gimp3 AND TARGET metrivex_gimp3)
  set(frontends_blenvex blenvex_gimp3)
  set(frontends_metrivex metrivex_gimp3)
endif()

if(DEFINED frontends_blenvex)
  add_test(NAME frontends_blenvex_files
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/blenvex_files_test.sh
            $<TARGET_FILE_DIR:${frontends_blenvex}> $<TARGET_FILE:png_tool> $<TARGET_FILE:blenvex_check>)
  set_tests_properties(frontends_blenvex_files PROPERTIES TIMEOUT 900 LABELS gimp)

  add_test(NAME frontends_metrivex_area
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metrivex_area_test.sh $<TARGET_FILE_DIR:${frontends_metrivex}>)
  set_tests_properties(frontends_metrivex_area PROPERTIES TIMEOUT 900 LABELS gimp)

  # A stand-in GIMP plays the stuck one; the plug-ins are only looked up.
  add_test(NAME frontends_timeout
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/timeout_test.sh $<TARGET_FILE_DIR:${frontends_blenvex}>)
  set_tests_properties(frontends_timeout PROPERTIES TIMEOUT 300)
endif()

add_test(NAME samples_reproducible
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/samples_test.sh
          $<TARGET_FILE:make_samples> $<TARGET_FILE:png_tool>)
