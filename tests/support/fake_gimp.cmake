# SPDX-License-Identifier: GPL-3.0-or-later
# fake_gimp_host: what a host-seam test needs to compile against the real
# libgimp headers while linking the stand-ins in tests/support/fake_gimp.cc
# instead of libgimp: the headers' include paths (as system headers, so their
# own warnings stay out of -Werror), GLib and threads. Link it by name from
# any test fragment; add fake_gimp.cc to the test's SOURCES.

# Only where GIMP 2.10 is: the libgimp 2 stand-ins.
if(NOT HAVE_GIMP2)
  return()
endif()

find_package(Threads REQUIRED)
pkg_check_modules(FAKE_GIMP_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_library(fake_gimp_host INTERFACE)
target_include_directories(fake_gimp_host SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::GIMP,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(fake_gimp_host INTERFACE
  $<TARGET_PROPERTY:PkgConfig::GIMP,INTERFACE_COMPILE_OPTIONS>)
target_link_libraries(fake_gimp_host INTERFACE PkgConfig::FAKE_GIMP_GLIB Threads::Threads)
