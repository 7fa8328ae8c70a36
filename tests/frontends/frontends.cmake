# SPDX-License-Identifier: GPL-3.0-or-later
# The batch front-ends in bin/ and the bundled samples: the generator of the
# sample images, tests that run the front-ends in the real GIMP against the
# plug-ins of this build, the same tests on the direct engine, and the direct
# engine's own tests.
add_executable(make_samples ${PROJECT_SOURCE_DIR}/samples/make_samples.cc
                            ${PROJECT_SOURCE_DIR}/tests/support/png_phys.cc)
target_link_libraries(make_samples PRIVATE test_png_io)

# The scan made from the map sample (samples/map-scan.jpg) and the benches'
# large scans.
add_executable(make_scan ${PROJECT_SOURCE_DIR}/samples/make_scan.cc)
target_include_directories(make_scan PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_scan PRIVATE vex_engine_io)

# Map fixtures with a stored resolution (PNG, TIFF, JPEG) for metrivex-area's
# tests and benches; libvips comes with the engine's library.
add_executable(map_fixture ${CMAKE_CURRENT_LIST_DIR}/map_fixture.cc
                           ${PROJECT_SOURCE_DIR}/tests/support/png_phys.cc)
target_link_libraries(map_fixture PRIVATE test_png_io vex_engine_io)

# The front-ends run in the real GIMP with the plug-ins of this build
# (GIMP_BATCH_PLUGINS points there), so an installed copy cannot stand in:
# GIMP 2.10's plug-ins where it is the GIMP here, else GIMP 3's. The same
# tests run on the direct engine of this build (VEX_ENGINE_PROGRAM).
# GIMP 3's plug-in smooths 16-bit images in 16 bits, which the GIMP 3
# tests' checker of deep pixels (tests/gimp3) checks.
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
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metrivex_area_test.sh $<TARGET_FILE_DIR:${frontends_metrivex}>
              $<TARGET_FILE:png_tool>)
    # What scripts read, the same in German and Japanese as in C.
    add_test(NAME frontends_languages${suffix}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/languages_test.sh $<TARGET_FILE_DIR:${frontends_blenvex}>)
    set_tests_properties(frontends_blenvex_files${suffix} frontends_metrivex_area${suffix}
      frontends_languages${suffix}
      PROPERTIES TIMEOUT 900 LABELS ${labels}
      ENVIRONMENT "VEX_ENGINE=${engine};VEX_ENGINE_PROGRAM=$<TARGET_FILE:vex-engine>;MAP_FIXTURE=$<TARGET_FILE:map_fixture>")
  endforeach()

  # A stand-in GIMP plays the stuck one; the plug-ins are only looked up.
  add_test(NAME frontends_timeout
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/timeout_test.sh $<TARGET_FILE_DIR:${frontends_blenvex}>)
  set_tests_properties(frontends_timeout PROPERTIES TIMEOUT 300
    ENVIRONMENT "VEX_ENGINE=gimp;VEX_ENGINE_PROGRAM=$<TARGET_FILE:vex-engine>")
endif()

# Outputs that cannot be written: a full disk, read-only and unwritable
# folders, a killed run's temporary file; on the GIMP route too where this
# build has the plug-in.
set(write_errors_plugins "")
if(DEFINED frontends_blenvex)
  set(write_errors_plugins $<TARGET_FILE_DIR:${frontends_blenvex}>)
endif()
add_test(NAME frontends_write_errors
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/write_errors_test.sh
          $<TARGET_FILE:png_tool> $<TARGET_FILE:vex-engine> ${write_errors_plugins})
set_tests_properties(frontends_write_errors PROPERTIES TIMEOUT 300 LABELS frontends)

# Finding GIMP (bin/lib/gimp-find.sh) on systems of fake programs: no
# GIMP needed.
add_test(NAME frontends_gimp_find COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/gimp_find_test.sh)
set_tests_properties(frontends_gimp_find PROPERTIES TIMEOUT 300 LABELS frontends)

add_test(NAME samples_reproducible
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/samples_test.sh
          $<TARGET_FILE:make_samples> $<TARGET_FILE:png_tool>
          $<TARGET_FILE:make_scan> $<TARGET_FILE:tolerance_check>)

# The direct engine on its own, with no GIMP on the path; and against the
# GIMP route in the real GIMP. check16 holds 16-bit results to the typed
# reference rule.
add_executable(check16 ${CMAKE_CURRENT_LIST_DIR}/check16.cc)
target_include_directories(check16 PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(check16 PRIVATE test_png_io)
add_test(NAME frontends_direct_engine
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/direct_engine_test.sh
          $<TARGET_FILE:png_tool> $<TARGET_FILE:blenvex_check> $<TARGET_FILE:vex-engine>
          "" $<TARGET_FILE:check16>)
set_tests_properties(frontends_direct_engine PROPERTIES TIMEOUT 600 LABELS frontends)
# Against GIMP 2.10's plug-ins, where they are.
if(HAVE_GIMP2)
  add_test(NAME frontends_direct_vs_gimp
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/direct_engine_test.sh
            $<TARGET_FILE:png_tool> $<TARGET_FILE:blenvex_check> $<TARGET_FILE:vex-engine>
            $<TARGET_FILE_DIR:blenvex> $<TARGET_FILE:check16>)
  set_tests_properties(frontends_direct_vs_gimp PROPERTIES TIMEOUT 900 LABELS gimp)
endif()

# The commands' manual pages against their --help.
add_test(NAME frontends_manual COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/manual_test.sh ${PROJECT_BINARY_DIR})
set_tests_properties(frontends_manual PROPERTIES TIMEOUT 120 LABELS frontends)

# metrivex-area's colour tolerance, smallest region and units on the direct
# engine, against a plain reference of the rule (tolerance_check).
add_executable(tolerance_check ${CMAKE_CURRENT_LIST_DIR}/tolerance_check.cc)
target_include_directories(tolerance_check PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(tolerance_check PRIVATE test_png_io vex_engine_io)
add_test(NAME frontends_metrivex_tolerance
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metrivex_tolerance_test.sh
          $<TARGET_FILE:png_tool> $<TARGET_FILE:map_fixture> $<TARGET_FILE:tolerance_check>)
set_tests_properties(frontends_metrivex_tolerance PROPERTIES TIMEOUT 600 LABELS frontends
  ENVIRONMENT "VEX_ENGINE_PROGRAM=$<TARGET_FILE:vex-engine>")
