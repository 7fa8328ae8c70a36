# SPDX-License-Identifier: GPL-3.0-or-later
# The GEGL operation vex:blenvex in a real GEGL, with no GIMP: the test loads
# the module from a folder and renders small graphs on several threads. The
# plain test loads the module make build makes; the sanitized variants load
# a module of their own, built with the same sanitizer as the test, so that
# the operation's own code is checked: _asan (AddressSanitizer and
# UndefinedBehaviorSanitizer) and _tsan (ThreadSanitizer; GEGL renders the
# operation's tiles on four threads).
if(NOT HAVE_GEGL)
  return()
endif()

set(blenvex_gegl_sources
  ${PROJECT_SOURCE_DIR}/edge_smooth/gegl/blenvex_op.c
  ${PROJECT_SOURCE_DIR}/edge_smooth/gegl/blenvex_process.cc
  ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule.cc
  ${PROJECT_SOURCE_DIR}/edge_smooth/core/pixel_rule_deep.cc
  ${EDGE_SMOOTH_BABL_SOURCES}
  ${VEX_INTL_SOURCES})

foreach(variant plain asan tsan)
  if(variant STREQUAL "plain")
    set(test_target blenvex_gegl_test)
    set(module_dir $<TARGET_FILE_DIR:blenvex_gegl>)
    set(flags "")
  else()
    set(test_target blenvex_gegl_test_${variant})
    set(module_target blenvex_gegl_module_${variant})
    if(variant STREQUAL "asan")
      set(flags ${SANITIZE_FLAGS} -O1 -g)
    else()
      set(flags -fsanitize=thread -O1 -g)
    endif()
    if(variant STREQUAL "tsan")
      # The registration (GEGL's generated class and property code, and the
      # reads of the properties that GEGL's threads make after the test
      # thread set them, handed over through GLib's locks, which TSan does
      # not see) is built without ThreadSanitizer, as GEGL itself is; the
      # pixel work and the core are checked.
      add_library(${module_target}_registration OBJECT ${PROJECT_SOURCE_DIR}/edge_smooth/gegl/blenvex_op.c)
      set_target_properties(${module_target}_registration PROPERTIES POSITION_INDEPENDENT_CODE ON)
      target_include_directories(${module_target}_registration PRIVATE ${PROJECT_SOURCE_DIR}
        ${PROJECT_SOURCE_DIR}/edge_smooth/gegl)
      target_link_libraries(${module_target}_registration PRIVATE PkgConfig::GEGL)
      set(module_sources $<TARGET_OBJECTS:${module_target}_registration> ${blenvex_gegl_sources})
      list(REMOVE_ITEM module_sources ${PROJECT_SOURCE_DIR}/edge_smooth/gegl/blenvex_op.c)
    else()
      set(module_sources ${blenvex_gegl_sources})
    endif()
    add_library(${module_target} MODULE ${module_sources})
    target_include_directories(${module_target} PRIVATE ${PROJECT_SOURCE_DIR}
      ${PROJECT_SOURCE_DIR}/edge_smooth/gegl)
    target_link_libraries(${module_target} PRIVATE PkgConfig::GEGL)
    target_compile_options(${module_target} PRIVATE ${flags})
    target_link_options(${module_target} PRIVATE ${flags})
    set_target_properties(${module_target} PROPERTIES PREFIX "" OUTPUT_NAME vex-blenvex
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/gegl-module-${variant})
    set(module_dir ${CMAKE_CURRENT_BINARY_DIR}/gegl-module-${variant})
  endif()
  add_executable(${test_target} ${PROJECT_SOURCE_DIR}/tests/seam/blenvex_gegl_test.cc)
  target_include_directories(${test_target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${test_target} PRIVATE BLENVEX_GEGL_MODULE_DIR="${module_dir}")
  target_link_libraries(${test_target} PRIVATE GTest::gtest GTest::gtest_main PkgConfig::GEGL)
  target_compile_options(${test_target} PRIVATE ${flags})
  target_link_options(${test_target} PRIVATE ${flags})
  if(variant STREQUAL "plain")
    add_dependencies(${test_target} blenvex_gegl)
  else()
    add_dependencies(${test_target} ${module_target})
  endif()
  add_test(NAME ${test_target} COMMAND ${test_target})
endforeach()
# GLib and GEGL keep their type system and caches to the end of the process:
# not leaks of ours.
set_tests_properties(blenvex_gegl_test_asan PROPERTIES ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
set_tests_properties(blenvex_gegl_test_tsan PROPERTIES ENVIRONMENT
  "TSAN_OPTIONS=halt_on_error=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/seam/blenvex_gegl.tsan-supp")
