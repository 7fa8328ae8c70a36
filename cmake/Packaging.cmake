# Installing the two plug-ins into GIMP's plug-in folders, and the Debian
# package that does the same for all users.
#
# Each plug-in installs as plug-ins/NAME/NAME below the install prefix: the
# sub-folder form, which GIMP 2.10 accepts and GIMP 3 requires. One set of
# rules serves every destination; only the prefix changes:
#   all users:   the host's gimplibdir (/usr/lib/gimp/2.0), the default here
#   one user:    the GIMP profile, ~/.config/GIMP/2.10 (make install-user)
#   the package: CPack's DEB generator, with the all-users prefix
# `cmake --install BUILD [--prefix P]` honours DESTDIR for staging.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${GIMP_LIBDIR} CACHE PATH
    "Where plug-ins/NAME/NAME go: gimplibdir for all users, a GIMP profile for one" FORCE)
endif()

# The NAME folders get mode 755 whatever the installer's umask: a folder
# made on the way to a file takes the umask, and one made 700 by a root
# install hides the plug-in from every other user. The programs themselves
# are installed 755 by install(TARGETS).
set(PLUGIN_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(plugin blenvex metrivex)
  install(DIRECTORY DESTINATION plug-ins/${plugin} DIRECTORY_PERMISSIONS ${PLUGIN_DIRECTORY_PERMISSIONS})
  install(TARGETS ${plugin} RUNTIME DESTINATION plug-ins/${plugin})
endforeach()

# Installing and packaging need only the two programs: without this, the
# install and preinstall targets (which cpack runs first) build everything,
# tests and benchmarks included. The Makefile builds the programs first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME metrivex-blenvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The metrivex and blenvex developers <metrivex-blenvex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "GIMP 2.10 plug-ins for measuring painted areas and smoothing pixel art")
# The lines as they appear in the control file; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION [[
Two plug-ins for the GIMP 2.10 image editor.
metrivex (Image > Count Area) counts the pixels of the foreground colour
inside the selection and turns the count into an area on the ground, from
the scan resolution and the map scale, in square millimetres, metres or
kilometres. blenvex (Filters > Enhance > Blenvex...) softens the
stair-stepped edges of pixel art and hard-edged drawings; flat areas and
straight edges pass unchanged. Script-Fu calls them as area and
gimp-plugin-blenvex.]])
set(CPACK_PACKAGING_INSTALL_PREFIX ${GIMP_LIBDIR})
# The package also carries the folders above the prefix (/usr/lib/gimp, made
# when GIMP itself is not installed): they get their modes from the staged
# tree, so that is set right before it is packed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackagingStage.cmake)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gimp)
# Depends is worked out when the package is made, from the built programs:
# see PackagingDepends.cmake.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingDepends.cmake)
set(CPACK_PLUGINS_PROGRAM_LIST ${PROJECT_BINARY_DIR}/packaged-programs.txt)
set(CPACK_PLUGINS_GIMP_FLOOR 2.10)
file(GENERATE OUTPUT ${CPACK_PLUGINS_PROGRAM_LIST}
  CONTENT "$<TARGET_FILE:blenvex>\n$<TARGET_FILE:metrivex>\n")

include(CPack)
