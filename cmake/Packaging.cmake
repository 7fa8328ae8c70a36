# SPDX-License-Identifier: GPL-3.0-or-later
# Installing the two plug-ins into GIMP's plug-in folders, and the Debian
# package that does the same for all users.
#
# The plug-ins are installed and packaged for one GIMP, the host: GIMP 3
# when the build found its development files (HAVE_GIMP3), else GIMP 2.10.
# A Debian release has only one of the two. Each plug-in installs as
# plug-ins/NAME/NAME below the install prefix: the sub-folder form, which
# GIMP 2.10 accepts and GIMP 3 requires. One set of rules serves every
# destination; only the prefix changes:
#   all users:   the host's gimplibdir, the default here (/usr/lib/gimp/2.0
#                on Debian 12, /usr/lib/x86_64-linux-gnu/gimp/3.0 on 13)
#   one user:    the GIMP profile, ~/.config/GIMP/2.10, 3.0 or 3.2, named
#                by the GIMP's own version (make install-user)
#   the package: CPack's DEB generator, with the all-users prefix
# `cmake --install BUILD [--prefix P]` honours DESTDIR for staging.
#
# The batch front-ends and their compiled engine go with the plug-ins, as
# one set below the same prefix: PREFIX/batch/{blenvex-files,metrivex-area}
# and PREFIX/batch/lib/{their shell and Scheme files, vex-engine}. The
# front-ends find their library and the engine beside themselves.

if(HAVE_GIMP3)
  set(PLUGIN_HOST_GIMP 3.0)
  set(PLUGIN_HOST_LIBDIR ${GIMP3_LIBDIR})
  set(PLUGIN_HOST_TARGETS blenvex_gimp3 metrivex_gimp3)
  # The package libgimp 3 comes in, and the oldest GIMP whose plug-in
  # interface the programs are written and tested for.
  set(PLUGIN_HOST_LIBGIMP_PACKAGE "libgimp-3[.]0-0(t64)?")
  set(PLUGIN_HOST_LIBGIMP_FLOOR 3.0.0)
  set(PLUGIN_HOST_MENUS "Image > Count Area... and Filters > Enhance > Blenvex")
  set(PLUGIN_HOST_SCRIPT_NAMES "area and plug-in-blenvex")
else()
  set(PLUGIN_HOST_GIMP 2.10)
  set(PLUGIN_HOST_LIBDIR ${GIMP_LIBDIR})
  set(PLUGIN_HOST_TARGETS blenvex metrivex)
  set(PLUGIN_HOST_LIBGIMP_PACKAGE "libgimp2[.]0")
  set(PLUGIN_HOST_LIBGIMP_FLOOR 2.10)
  set(PLUGIN_HOST_MENUS "Image > Count Area and Filters > Enhance > Blenvex...")
  set(PLUGIN_HOST_SCRIPT_NAMES "area and gimp-plugin-blenvex")
endif()

# The name of the host GIMP's profile folder (2.10, 3.0, 3.2): its
# version's first two numbers, asked of the GIMP installed (the finder the
# front-ends use), or of pkg-config's libgimp where GIMP itself is not.
# The plug-in interface keeps the name 3.0 in GIMP 3.2 (gimp-3.0,
# gimplibdir .../gimp/3.0); the profile does not.
string(REGEX MATCH "^[0-9]+" PLUGIN_HOST_MAJOR "${PLUGIN_HOST_GIMP}")
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/bin/lib/gimp-find.sh --major ${PLUGIN_HOST_MAJOR} profile
  OUTPUT_VARIABLE PLUGIN_HOST_PROFILE OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE profile_status ERROR_QUIET)
if(NOT profile_status EQUAL 0 OR NOT PLUGIN_HOST_PROFILE MATCHES "^[0-9]+[.][0-9]+$")
  set(PLUGIN_HOST_PROFILE ${PLUGIN_HOST_GIMP})
endif()
message(STATUS "Installing for GIMP ${PLUGIN_HOST_PROFILE}: make install-user uses its profile, GIMP/${PLUGIN_HOST_PROFILE}")

# The programs of the host that this build has targets for. (While a host's
# adapter is missing from the tree, its programs are simply not installed.)
set(PLUGIN_PROGRAMS)
foreach(target IN LISTS PLUGIN_HOST_TARGETS)
  if(TARGET ${target})
    list(APPEND PLUGIN_PROGRAMS ${target})
  else()
    message(STATUS "No target ${target}: it is neither installed nor packaged")
  endif()
endforeach()

# `make plugins` builds this: the programs installed, and nothing else.
add_custom_target(plugin_programs)
if(PLUGIN_PROGRAMS)
  add_dependencies(plugin_programs ${PLUGIN_PROGRAMS})
endif()
if(TARGET vex-engine)
  add_dependencies(plugin_programs vex-engine)
endif()

# What the Makefile's install targets need to know, read when they run.
file(WRITE ${PROJECT_BINARY_DIR}/plugin-host.txt
  "gimp=${PLUGIN_HOST_GIMP}\nprofile=${PLUGIN_HOST_PROFILE}\nlibdir=${PLUGIN_HOST_LIBDIR}\n")

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${PLUGIN_HOST_LIBDIR} CACHE PATH
    "Where plug-ins/NAME/NAME go: gimplibdir for all users, a GIMP profile for one" FORCE)
endif()

# The NAME folders get mode 755 whatever the installer's umask: a folder
# made on the way to a file takes the umask, and one made 700 by a root
# install hides the plug-in from every other user. The programs themselves
# are installed 755 by install(TARGETS).
set(PLUGIN_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(packaged_programs "")
foreach(target IN LISTS PLUGIN_PROGRAMS)
  get_target_property(plugin ${target} OUTPUT_NAME)
  if(NOT plugin)
    set(plugin ${target})
  endif()
  install(DIRECTORY DESTINATION plug-ins/${plugin} DIRECTORY_PERMISSIONS ${PLUGIN_DIRECTORY_PERMISSIONS})
  install(TARGETS ${target} RUNTIME DESTINATION plug-ins/${plugin})
  string(APPEND packaged_programs "$<TARGET_FILE:${target}>\n")
endforeach()
list(LENGTH PLUGIN_HOST_TARGETS packaged_count)

if(TARGET vex-engine)
  foreach(folder batch batch/lib)
    install(DIRECTORY DESTINATION ${folder} DIRECTORY_PERMISSIONS ${PLUGIN_DIRECTORY_PERMISSIONS})
  endforeach()
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/bin/blenvex-files ${PROJECT_SOURCE_DIR}/bin/metrivex-area
          DESTINATION batch)
  file(GLOB batch_lib_files CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/bin/lib/*.sh ${PROJECT_SOURCE_DIR}/bin/lib/*.scm)
  install(FILES ${batch_lib_files} DESTINATION batch/lib)
  install(TARGETS vex-engine RUNTIME DESTINATION batch/lib)
  string(APPEND packaged_programs "$<TARGET_FILE:vex-engine>\n")
  math(EXPR packaged_count "${packaged_count} + 1")
endif()

# The GEGL operation's module, in GEGL's own folders.
include(${CMAKE_CURRENT_LIST_DIR}/PackagingGegl.cmake)

# Installing and packaging need only the two programs: without this, the
# install and preinstall targets (which cpack runs first) build everything,
# tests and benchmarks included. The Makefile builds the programs first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME metrivex-blenvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The metrivex and blenvex developers <metrivex-blenvex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "GIMP ${PLUGIN_HOST_GIMP} plug-ins for measuring painted areas and smoothing pixel art")
# The lines as they appear in the control file; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION "\
Two plug-ins for the GIMP ${PLUGIN_HOST_GIMP} image editor.
metrivex counts the pixels of the foreground colour inside the selection
and turns the count into an area on the ground, from the scan resolution
and the map scale, in square millimetres, metres or kilometres. blenvex
softens the stair-stepped edges of pixel art and hard-edged drawings; flat
areas and straight edges pass unchanged. In GIMP they are
${PLUGIN_HOST_MENUS} in the menus, and
${PLUGIN_HOST_SCRIPT_NAMES} in Script-Fu. The batch front-ends
blenvex-files and metrivex-area, in ${PLUGIN_HOST_LIBDIR}/batch,
run the same rules over many image files without GIMP.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${PLUGIN_HOST_LIBDIR})
# Just before the staged tree is packed: the documentation Debian asks of
# every package (copyright, changelog) goes into usr/share/doc, and the
# folders above the prefix (/usr/lib/gimp, made when GIMP itself is not
# installed) get their modes: see PackagingStage.cmake.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackagingStage.cmake)
set(CPACK_PLUGINS_DOC_SOURCES ${PROJECT_SOURCE_DIR}/packaging)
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
set(CPACK_PLUGINS_PROGRAM_COUNT ${packaged_count})
set(CPACK_PLUGINS_LIBGIMP_PACKAGE "${PLUGIN_HOST_LIBGIMP_PACKAGE}")
set(CPACK_PLUGINS_GIMP_FLOOR ${PLUGIN_HOST_LIBGIMP_FLOOR})
file(GENERATE OUTPUT ${CPACK_PLUGINS_PROGRAM_LIST} CONTENT "${packaged_programs}")

include(CPack)
