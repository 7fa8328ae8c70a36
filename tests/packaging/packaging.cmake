# Installing and packaging: the Debian package's files and control fields,
# the package's plug-ins queried and run in GIMP, `make install` staged with
# DESTDIR, and `make install-user` / `make uninstall-user` in a scratch home.
# All of them work in temporary folders only; none touches the host's
# plug-in folder or the real home. They use the plug-ins as built, so they
# run after the build, as `make test` does.

# Only where GIMP 2.10 is: the GIMP 2.10 programs and their package.
if(NOT HAVE_GIMP2)
  return()
endif()

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME packaging_deb
  COMMAND bash ${packaging_dir}/deb_test.sh ${PROJECT_BINARY_DIR} ${GIMP_LIBDIR} ${PROJECT_VERSION})
add_test(NAME packaging_deb_in_gimp
  COMMAND bash ${packaging_dir}/deb_gimp_test.sh ${PROJECT_BINARY_DIR} ${GIMP_LIBDIR})
add_test(NAME packaging_destdir_install
  COMMAND bash ${packaging_dir}/destdir_install_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${GIMP_LIBDIR})
add_test(NAME packaging_user_install
  COMMAND bash ${packaging_dir}/user_install_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})

# cpack and cmake --install each start from this build tree (cpack runs its
# preinstall target there): one at a time.
set_tests_properties(packaging_deb packaging_deb_in_gimp packaging_destdir_install packaging_user_install
  PROPERTIES LABELS packaging TIMEOUT 300 RESOURCE_LOCK build_tree_install)
set_property(TEST packaging_deb_in_gimp APPEND PROPERTY LABELS gimp)
