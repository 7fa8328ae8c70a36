# SPDX-License-Identifier: GPL-3.0-or-later
# What a host-seam test needs to compile against the real libgimp headers
# while linking stand-ins instead of libgimp, for each host:
#   fake_gimp_host, fake_gimp3_host (fake_gimp3.cmake): the host headers'
#     include paths (as system headers, so their own warnings stay out of
#     -Werror) and the platform libraries the stand-ins use for real. Add
#     the stand-ins a test needs (fake_gimp.cc, fake_gimp3.cc, ...) to its
#     SOURCES.
#   fake_gimp_area, fake_gimp3_area: the same with metrivex's stand-ins
#     (the shared ones and fake_gimp*_area.cc) and the libgimp base library
#     they use for colours or parasites; linking one compiles the stand-ins
#     into the test, with its own flags (sanitizers, fuzzing).
# Fragments link them by name, whatever order they are read in.

# Makes `name`, an interface library for compiling against the headers of
# the imported host library `host`, linking the libraries that follow.
function(add_fake_host name host)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE
    $<TARGET_PROPERTY:${host},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${name} INTERFACE $<TARGET_PROPERTY:${host},INTERFACE_COMPILE_OPTIONS>)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()

# Only where GIMP 2.10 is: the libgimp 2 stand-ins.
if(NOT HAVE_GIMP2)
  return()
endif()

find_package(Threads REQUIRED)
pkg_check_modules(FAKE_GIMP_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_fake_host(fake_gimp_host PkgConfig::GIMP PkgConfig::FAKE_GIMP_GLIB Threads::Threads)
add_library(fake_gimp_area INTERFACE)
target_sources(fake_gimp_area INTERFACE ${CMAKE_CURRENT_LIST_DIR}/fake_gimp.cc
                                        ${CMAKE_CURRENT_LIST_DIR}/fake_gimp_area.cc)
target_link_libraries(fake_gimp_area INTERFACE fake_gimp_host gimpcolor-2.0)
