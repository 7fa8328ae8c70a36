# SPDX-License-Identifier: GPL-3.0-or-later
# Installing and packaging, for the GIMP the build installs for (the host,
# chosen in cmake/Packaging.cmake): the Debian package's files, control
# fields, documentation and lintian's verdict; the package's plug-ins queried
# and run in that GIMP; `make install` staged with DESTDIR; `make
# install-user` / `make uninstall-user` in a scratch home, and in the home
# of a user who has started GIMP, with GIMP then finding both; and the
# three install steps as a user who is not root. All of them work in temporary
# folders only; none touches the host's plug-in folder or the real home.
# They use the plug-ins as built, so they run after the build, as `make
# test` does.
set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
list(LENGTH PLUGIN_PROGRAMS packaging_programs)
if(NOT packaging_programs EQUAL 2)
  message(STATUS "Packaging tests left out: the build has no ${PLUGIN_HOST_TARGETS} to install")
  return()
endif()

# GEGL's system module folder, where the GEGL operation's module goes for
# all users and in the package, or "none" when the build has no module.
if(TARGET blenvex_gegl)
  set(packaging_gegl ${VEX_GEGL_SYSTEM_DIR})
else()
  set(packaging_gegl none)
endif()

add_test(NAME packaging_deb
  COMMAND bash ${packaging_dir}/deb_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
          ${PLUGIN_HOST_LIBDIR} ${PROJECT_VERSION} ${PLUGIN_HOST_GIMP} ${packaging_gegl})
add_test(NAME packaging_deb_in_gimp
  COMMAND bash ${packaging_dir}/deb_gimp_test.sh ${PROJECT_BINARY_DIR} ${PLUGIN_HOST_LIBDIR}
          ${PLUGIN_HOST_GIMP})
add_test(NAME packaging_destdir_install
  COMMAND bash ${packaging_dir}/destdir_install_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
          ${PLUGIN_HOST_LIBDIR} ${packaging_gegl})
add_test(NAME packaging_user_install
  COMMAND bash ${packaging_dir}/user_install_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
          ${PLUGIN_HOST_PROFILE} ${packaging_gegl})
add_test(NAME packaging_unprivileged
  COMMAND bash ${packaging_dir}/unprivileged_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
          ${PLUGIN_HOST_LIBDIR} ${PLUGIN_HOST_PROFILE})
# A user who has started GIMP before: its own profile, install-user, and
# GIMP finds both plug-ins there.
add_test(NAME packaging_user_install_in_gimp
  COMMAND bash ${packaging_dir}/user_install_gimp_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
          ${PLUGIN_HOST_PROFILE})

# cpack and cmake --install each start from this build tree (cpack runs its
# preinstall target there): one at a time.
set_tests_properties(packaging_deb packaging_deb_in_gimp packaging_destdir_install
                     packaging_user_install packaging_unprivileged packaging_user_install_in_gimp
  PROPERTIES LABELS packaging TIMEOUT 300 RESOURCE_LOCK build_tree_install)
set_property(TEST packaging_deb_in_gimp packaging_user_install_in_gimp APPEND PROPERTY LABELS gimp)
