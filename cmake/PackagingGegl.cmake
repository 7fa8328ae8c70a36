# SPDX-License-Identifier: GPL-3.0-or-later
# Installing the GEGL operation vex:blenvex (the module vex-blenvex.so), with
# the plug-ins; included by Packaging.cmake.
#
# GEGL does not look for modules below GIMP's folders, so the module has a
# destination of its own, worked out when the install runs:
#   all users and the package: GEGL's system module folder, pkg-config
#       gegl-0.4's pluginsdir (/usr/lib/x86_64-linux-gnu/gegl-0.4 on
#       Debian), as a path relative to the host's gimplibdir, the install
#       prefix there; so a DESTDIR or CPack staging install stages it too
#   one user (make install-user): the folder named by the environment
#       variable VEX_GEGL_MODULE_DIR, which the Makefile sets to
#       $XDG_DATA_HOME/gegl-0.4/plug-ins (~/.local/share/... by default)
if(NOT TARGET blenvex_gegl)
  return()
endif()

if(GEGL_PLUGINSDIR)
  set(VEX_GEGL_SYSTEM_DIR ${GEGL_PLUGINSDIR})
else()
  # A gegl-0.4.pc without the variable: the folder Debian's GEGL uses.
  pkg_get_variable(gegl_libdir gegl-0.4 libdir)
  set(VEX_GEGL_SYSTEM_DIR ${gegl_libdir}/gegl-0.4)
endif()
file(RELATIVE_PATH vex_gegl_from_libdir "${PLUGIN_HOST_LIBDIR}" "${VEX_GEGL_SYSTEM_DIR}")
file(APPEND ${PROJECT_BINARY_DIR}/plugin-host.txt "gegl=${VEX_GEGL_SYSTEM_DIR}\n")

install(CODE "
  if(DEFINED ENV{VEX_GEGL_MODULE_DIR} AND NOT \"\$ENV{VEX_GEGL_MODULE_DIR}\" STREQUAL \"\")
    file(RELATIVE_PATH vex_gegl_module_dir \"\${CMAKE_INSTALL_PREFIX}\" \"\$ENV{VEX_GEGL_MODULE_DIR}\")
  else()
    set(vex_gegl_module_dir \"${vex_gegl_from_libdir}\")
  endif()")
# The folder is made readable by all, whatever the installer's umask, as the
# plug-ins' folders are (a GEGL without modules of its own has none yet).
install(DIRECTORY DESTINATION "\${vex_gegl_module_dir}"
  DIRECTORY_PERMISSIONS ${PLUGIN_DIRECTORY_PERMISSIONS})
install(TARGETS blenvex_gegl LIBRARY DESTINATION "\${vex_gegl_module_dir}")
# Its message catalogues, in the folder beside it where it looks for them.
foreach(lang IN LISTS VEX_LINGUAS)
  install(FILES ${PROJECT_BINARY_DIR}/locale/${lang}/LC_MESSAGES/${VEX_TEXT_DOMAIN}.mo
          DESTINATION "\${vex_gegl_module_dir}/${VEX_GEGL_CATALOG_DIR}/${lang}/LC_MESSAGES")
endforeach()

add_dependencies(plugin_programs blenvex_gegl)
string(APPEND packaged_programs "$<TARGET_FILE:blenvex_gegl>\n")
math(EXPR packaged_count "${packaged_count} + 1")
