# The batch front-ends in bin/ and the bundled samples: the generator of the
# sample images, tests that run the front-ends in the real GIMP against the
# plug-ins of this build, the same tests on the direct engine, and the direct
# engine's own tests.
add_executable(make_samples ${PROJECT_SOURCE_DIR}/samples/make_samples.cc)
target_link_libraries(make_samples PRIVATE test_png_io)

# The front-ends run in the real GIMP with the plug-ins of this build
# (GIMP_BATCH_PLUGINS points there), so an installed copy cannot stand in;
# and with the engine of this build (VEX_ENGINE_PROGRAM). They drive the
# plug-ins of the GIMP here: GIMP 2.10's, or GIMP 3's on a machine that has
# only that one.
# GIMP 3 smooths 16-bit images in 16 bits, which the GIMP 3 tests' checker
# of deep pixels (tests/gimp3) checks.
if(TARGET blenvex AND TARGET metrivex)
  set(frontends_blenvex blenvex)
  set(frontends_metrivex metrivex)
  set(frontends_deep_check "")
elseif(TARGET blenvex_gimp3 AND TARGET metrivex_gimp3)
  set(frontends_blenvex blenvex_gimp3)
  set(frontends_metrivex metrivex_gimp3)
  set(frontends_deep_check $<TARGET_FILE:blenvex3_check>)
endif()

if(DEFINED frontends_blenvex)
foreach(engine gimp direct)
  set(suffix "")
  set(labels gimp)
  if(engine STREQUAL "direct")
    set(suffix _direct)
    set(labels frontends)
  endif()
  add_test(NAME frontends_blenvex_files${suffix}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/blenvex_files_test.sh
            $<TARGET_FILE_DIR:${frontends_blenvex}> $<TARGET_FILE:png_tool> $<TARGET_FILE:blenvex_check>
            ${frontends_deep_check})
  add_test(NAME frontends_metrivex_area${suffix}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metrivex_area_test.sh $<TARGET_FILE_DIR:${frontends_metrivex}>)
  set_tests_properties(frontends_blenvex_files${suffix} frontends_metrivex_area${suffix}
    PROPERTIES TIMEOUT 900 LABELS ${labels}
    ENVIRONMENT "VEX_ENGINE=${engine};VEX_ENGINE_PROGRAM=$<TARGET_FILE:vex-engine>")
endforeach()

# The GIMP route with a stand-in GIMP that stops answering; the plug-ins
# are only looked up.
add_test(NAME frontends_timeout
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/timeout_test.sh $<TARGET_FILE_DIR:${frontends_blenvex}>)
set_tests_properties(frontends_timeout PROPERTIES TIMEOUT 300 LABELS frontends)
endif()

add_test(NAME samples_reproducible
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/samples_test.sh
          $<TARGET_FILE:make_samples> $<TARGET_FILE:png_tool>)
