# SPDX-License-Identifier: GPL-3.0-or-later
# fake_gimp3_host: what a GIMP 3 host-seam test needs to compile against the
# real libgimp 3 headers while linking the stand-ins in
# tests/support/fake_gimp3.cc instead of libgimp: the headers' include paths
# (as system headers, so their own warnings stay out of -Werror), and GLib,
# GEGL and babl, which the stand-ins use for real. Link it by name from any
# test fragment; add fake_gimp3.cc to the test's SOURCES.
if(HAVE_GIMP3)
  find_package(Threads REQUIRED)
  pkg_check_modules(FAKE_GIMP3_PLATFORM REQUIRED IMPORTED_TARGET gegl-0.4 babl-0.1 glib-2.0 gobject-2.0)
  add_library(fake_gimp3_host INTERFACE)
  target_include_directories(fake_gimp3_host SYSTEM INTERFACE
    $<TARGET_PROPERTY:PkgConfig::GIMP3,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(fake_gimp3_host INTERFACE
    $<TARGET_PROPERTY:PkgConfig::GIMP3,INTERFACE_COMPILE_OPTIONS>)
  target_link_libraries(fake_gimp3_host INTERFACE PkgConfig::FAKE_GIMP3_PLATFORM Threads::Threads)
endif()
