# SPDX-License-Identifier: GPL-3.0-or-later
# fake_gimp3_host and fake_gimp3_area: the libgimp 3 counterparts of
# fake_gimp.cmake's, for the stand-ins in tests/support/fake_gimp3*.cc
# (GLib, GEGL and babl are the platform and linked for real).
if(HAVE_GIMP3)
  find_package(Threads REQUIRED)
  pkg_check_modules(FAKE_GIMP3_PLATFORM REQUIRED IMPORTED_TARGET gegl-0.4 babl-0.1 glib-2.0 gobject-2.0)
  add_fake_host(fake_gimp3_host PkgConfig::GIMP3 PkgConfig::FAKE_GIMP3_PLATFORM Threads::Threads)
  add_library(fake_gimp3_area INTERFACE)
  target_sources(fake_gimp3_area INTERFACE ${CMAKE_CURRENT_LIST_DIR}/fake_gimp3.cc
                                           ${CMAKE_CURRENT_LIST_DIR}/fake_gimp3_area.cc)
  target_link_libraries(fake_gimp3_area INTERFACE fake_gimp3_host gimpbase-3.0)
endif()
