# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzz targets. Each is one LLVMFuzzerTestOneInput in tests/fuzz/*_fuzz.cc,
# with a seed corpus in tests/fuzz/corpus/<corpus>/, built one of two ways:
# - normally (any compiler): with replay_main.cc under AddressSanitizer and
#   UndefinedBehaviorSanitizer, as test fuzz_replay_<name>, which runs every
#   file of the corpus once;
# - with -DFUZZ_WITH_LIBFUZZER=ON (clang, a build folder of its own; see
#   `make fuzz`): as libFuzzer programs build/fuzz/<name>_fuzz, each beside a
#   file <name>_fuzz.corpus naming its seed corpus, gathered by the target
#   `fuzzers`.
#
# add_fuzz_target(NAME SOURCES ... [CORPUS name] [LIBS ...] [DEFINES ...])
option(FUZZ_WITH_LIBFUZZER "Build the fuzz targets as libFuzzer programs (clang)" OFF)

set(FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
if(FUZZ_WITH_LIBFUZZER)
  add_custom_target(fuzzers)
endif()

function(add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;DEFINES" ${ARGN})
  if(NOT F_CORPUS)
    set(F_CORPUS ${name})
  endif()
  set(corpus ${FUZZ_DIR}/corpus/${F_CORPUS})
  if(FUZZ_WITH_LIBFUZZER)
    set(target ${name}_fuzz)
    set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
              -fno-omit-frame-pointer -g -O1)
    add_executable(${target} ${F_SOURCES})
    # clang notes helpers that only the code paths not built here use (the
    # pixel rule's portable blend under SIMD); the g++ build checks them.
    target_compile_options(${target} PRIVATE -Wno-unneeded-internal-declaration)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    file(WRITE ${PROJECT_BINARY_DIR}/fuzz/${target}.corpus "${corpus}\n")
    add_dependencies(fuzzers ${target})
  else()
    set(target ${name}_fuzz_replay)
    set(flags ${SANITIZE_FLAGS} -g -O1)
    add_executable(${target} ${F_SOURCES} ${FUZZ_DIR}/replay_main.cc)
    add_test(NAME fuzz_replay_${name} COMMAND $<TARGET_FILE:${target}> ${corpus})
    set_tests_properties(fuzz_replay_${name} PROPERTIES ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE ${F_DEFINES})
  target_compile_options(${target} PRIVATE ${flags})
  target_link_options(${target} PRIVATE ${flags})
  target_link_libraries(${target} PRIVATE ${F_LIBS})
endfunction()

add_fuzz_target(entry_parse
  SOURCES ${FUZZ_DIR}/entry_parse_fuzz.cc ${AREA_MEASURE_CORE_SOURCES})
add_fuzz_target(readout
  SOURCES ${FUZZ_DIR}/readout_fuzz.cc ${AREA_MEASURE_CORE_SOURCES})
add_fuzz_target(tolerance_settings
  SOURCES ${FUZZ_DIR}/tolerance_settings_fuzz.cc ${AREA_MEASURE_CORE_SOURCES})

# The pixel rule once for each code path, as the unit tests build it: as
# built (AVX2 where the processor has it), SSE2 only, and without SIMD.
set(pixel_rule_fuzz_sources ${FUZZ_DIR}/pixel_rule_fuzz.cc
  ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc)
add_fuzz_target(pixel_rule SOURCES ${pixel_rule_fuzz_sources})
add_fuzz_target(pixel_rule_sse2 CORPUS pixel_rule SOURCES ${pixel_rule_fuzz_sources}
  DEFINES EDGE_SMOOTH_NO_AVX2)
add_fuzz_target(pixel_rule_portable CORPUS pixel_rule SOURCES ${pixel_rule_fuzz_sources}
  DEFINES EDGE_SMOOTH_NO_SIMD)

# The pixel rule in every channel type, against the typed plain rule.
add_fuzz_target(pixel_rule_typed
  SOURCES ${FUZZ_DIR}/pixel_rule_typed_fuzz.cc ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
          ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule_deep.cc)

if(HAVE_GIMP2)
  add_fuzz_target(settings_record
    SOURCES ${FUZZ_DIR}/settings_record_fuzz.cc ${AREA_MEASURE_RUN_SOURCES}
            ${AREA_MEASURE_CORE_SOURCES}
    LIBS fake_gimp_area GTest::gtest)
endif()

if(HAVE_GIMP3)
  # The GIMP 3 adapter's settings parasite: load_settings and save_settings
  # beside the run function, linked against the real libgimp 3 with the two
  # parasite calls stood in for by the target itself.
  add_fuzz_target(settings_parasite
    SOURCES
      ${FUZZ_DIR}/settings_parasite_fuzz.cc
      ${AREA_MEASURE_GIMP3_RUN_SOURCES}
      ${AREA_MEASURE_CORE_SOURCES}
    LIBS PkgConfig::GIMP3)
endif()

# The direct engine's reading (batch_engine), on libvips as installed.
pkg_check_modules(FUZZ_VIPS IMPORTED_TARGET vips-cpp)
if(FUZZ_VIPS_FOUND)
  add_fuzz_target(engine_read
    SOURCES
      ${FUZZ_DIR}/engine_read_fuzz.cc
      ${PROJECT_SOURCE_DIR}/batch_engine/image_io.cc
      ${PROJECT_SOURCE_DIR}/batch_engine/measure.cc
      ${PROJECT_SOURCE_DIR}/batch_engine/output_file.cc
      ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
      ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule_deep.cc
      ${AREA_MEASURE_CORE_SOURCES}
    LIBS PkgConfig::FUZZ_VIPS)
endif()

# The GEGL operation's pixel work (edge_smooth/gegl) on GEGL buffers of any
# format, against the typed plain rule.
if(HAVE_GEGL)
  add_fuzz_target(gegl_op
    SOURCES
      ${FUZZ_DIR}/gegl_op_fuzz.cc
      ${PROJECT_SOURCE_DIR}/edge_smooth/gegl/blenvex_process.cc
      ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
      ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule_deep.cc
      ${EDGE_SMOOTH_BABL_SOURCES}
    LIBS PkgConfig::GEGL)
endif()

# metrivex's region labelling against a flood fill.
add_fuzz_target(regions
  SOURCES ${FUZZ_DIR}/regions_fuzz.cc ${AREA_MEASURE_CORE_SOURCES})
# The colour tolerance's rows against the plain nearest-colour rule, and
# the smallest region over its classes.
add_fuzz_target(colour_rule
  SOURCES ${FUZZ_DIR}/colour_rule_fuzz.cc ${AREA_MEASURE_CORE_SOURCES})
