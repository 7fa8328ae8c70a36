# SPDX-License-Identifier: GPL-3.0-or-later
# add_dual_test(NAME SOURCES ... [LIBS ...] [INCLUDES ...] [WRAPPER cmd...])
#
# Builds a GoogleTest program twice, once plainly and once under
# AddressSanitizer and UndefinedBehaviorSanitizer (NAME_asan), and registers
# both with CTest. SOURCES carries the code under test as well as the tests, so
# each variant compiles all of it with its own flags. WRAPPER is put in front
# of the command line (for instance xvfb-run for tests that need a display).
find_package(GTest REQUIRED)

# The virtual screen of every test that needs a display: xvfb-run with its
# own Xvfb. -noreset because an X server otherwise resets whenever its last
# client leaves, and refuses a client that connects during the reset: the
# dialog tests poll the screen with short-lived xdotool clients while a
# plug-in opens its window, and under load one plug-in in a few hundred
# found no display and showed no dialog. XVFB_RUN_LARGE leaves room for
# GIMP's filter dialog beside the canvas.
set(XVFB_RUN xvfb-run -a -s "-screen 0 1024x768x24 -noreset")
set(XVFB_RUN_LARGE xvfb-run -a -s "-screen 0 1280x900x24 -noreset")

set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(add_dual_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;INCLUDES;WRAPPER;DEFINES" ${ARGN})
  foreach(variant plain asan)
    if(variant STREQUAL "plain")
      set(target ${name})
    else()
      set(target ${name}_asan)
    endif()
    add_executable(${target} ${T_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${T_INCLUDES})
    target_compile_definitions(${target} PRIVATE ${T_DEFINES})
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
    if(variant STREQUAL "asan")
      target_compile_options(${target} PRIVATE ${SANITIZE_FLAGS} -O1 -g)
      target_link_options(${target} PRIVATE ${SANITIZE_FLAGS})
    endif()
    add_test(NAME ${target} COMMAND ${T_WRAPPER} $<TARGET_FILE:${target}>)
    if(T_WRAPPER)
      # xvfb-run -a picks a display from lock files, so two runs starting at
      # the same moment can pick the same one: wrapped tests take turns.
      set_tests_properties(${target} PROPERTIES RESOURCE_LOCK xvfb_display)
    endif()
    if(variant STREQUAL "asan")
      # GTK and GLib keep their type system alive to the end of the process;
      # that is not a leak of ours.
      set_tests_properties(${target} PROPERTIES ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
    endif()
  endforeach()
endfunction()

# gimp_add_test(NAME name [WINDOW | WINDOW_LARGE] [TIMEOUT SECONDS]
#               [ENV VAR=VALUE...] COMMAND cmd...)
#
# add_test for a test in the real GIMP: labelled gimp, with a time limit of
# 600 seconds unless TIMEOUT says otherwise. ENV sets variables for the
# command (through env). WINDOW runs it under the virtual screen XVFB_RUN,
# WINDOW_LARGE under XVFB_RUN_LARGE; xvfb-run -a picks a free display by
# looking for lock files, which two runs starting at the same moment can
# both find free, so every such test takes the same lock.
function(gimp_add_test)
  cmake_parse_arguments(T "WINDOW;WINDOW_LARGE" "NAME;TIMEOUT" "ENV;COMMAND" ${ARGN})
  set(command ${T_COMMAND})
  if(T_WINDOW)
    set(command ${XVFB_RUN} ${command})
  elseif(T_WINDOW_LARGE)
    set(command ${XVFB_RUN_LARGE} ${command})
  endif()
  if(T_ENV)
    set(command env ${T_ENV} ${command})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${command})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS gimp)
  if(T_WINDOW OR T_WINDOW_LARGE)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK xvfb_display)
  endif()
endfunction()
