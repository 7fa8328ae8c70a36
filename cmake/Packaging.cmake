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
# Two install components, each below a prefix of its own:
#   plugins   plug-ins/NAME/NAME below the plug-in prefix (as above)
#   commands  the batch front-ends, for users to type: bin/blenvex-files and
#             bin/metrivex-area, their man pages (share/man/man1), their bash
#             completion (share/bash-completion/completions), and their
#             engine and shell library in the package's private folder
#             libexec/metrivex-blenvex (FHS 3.0 /usr/libexec, which Debian
#             policy allows for a package's internal programs), below the
#             command prefix: /usr/local for make install, ~/.local for
#             make install-user, /usr in the package.
# The front-ends find their library at ../libexec/metrivex-blenvex from
# their own resolved location, so the set can be moved or staged whole.
# `cmake --install BUILD --component C --prefix P` installs one of them
# (the Makefile does); cpack packs both, each at its prefix.
# Rules added without a component belong with the plug-ins.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME plugins)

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
  add_dependencies(plugin_programs vex-engine metrivex-area blenvex-files man_pages)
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
  install(DIRECTORY DESTINATION plug-ins/${plugin} DIRECTORY_PERMISSIONS ${PLUGIN_DIRECTORY_PERMISSIONS}
          COMPONENT plugins)
  install(TARGETS ${target} RUNTIME DESTINATION plug-ins/${plugin} COMPONENT plugins)
  string(APPEND packaged_programs "$<TARGET_FILE:${target}>\n")
endforeach()
list(LENGTH PLUGIN_HOST_TARGETS packaged_count)

# Where bash-completion looks for a command's completion, below a prefix:
# its pkg-config file's completionsdir, made relative to its prefix (both
# /usr on Debian); without the file, the same folder it gives there.
set(COMMANDS_COMPLETIONS_DIR share/bash-completion/completions)
pkg_check_modules(BASH_COMPLETION QUIET bash-completion)
if(BASH_COMPLETION_FOUND)
  pkg_get_variable(bash_completion_dir bash-completion completionsdir)
  pkg_get_variable(bash_completion_prefix bash-completion prefix)
  string(FIND "${bash_completion_dir}" "${bash_completion_prefix}/" at)
  if(at EQUAL 0 AND NOT bash_completion_prefix STREQUAL "")
    string(LENGTH "${bash_completion_prefix}/" skip)
    string(SUBSTRING "${bash_completion_dir}" ${skip} -1 COMMANDS_COMPLETIONS_DIR)
  endif()
endif()
set(COMMANDS_PRIVATE_DIR libexec/metrivex-blenvex)

if(TARGET vex-engine)
  # Every folder on the way gets mode 755 too, for a prefix the install
  # makes (/opt/NAME) under a strict umask.
  set(folders)
  foreach(leaf bin ${COMMANDS_PRIVATE_DIR} share/man/man1 ${COMMANDS_COMPLETIONS_DIR})
    set(folder ${leaf})
    while(NOT folder STREQUAL "" AND NOT folder IN_LIST folders)
      list(APPEND folders ${folder})
      get_filename_component(folder ${folder} DIRECTORY)
    endwhile()
  endforeach()
  list(SORT folders)
  foreach(folder IN LISTS folders)
    install(DIRECTORY DESTINATION ${folder} DIRECTORY_PERMISSIONS ${PLUGIN_DIRECTORY_PERMISSIONS}
            COMPONENT commands)
  endforeach()
  # The one compiled program under each command's name (it tells which by
  # the name it is installed under), and the GIMP finder it runs for the
  # GIMP route.
  install(TARGETS blenvex-files metrivex-area RUNTIME DESTINATION bin COMPONENT commands)
  install(FILES ${PROJECT_SOURCE_DIR}/bin/lib/gimp-find.sh DESTINATION ${COMMANDS_PRIVATE_DIR}
          COMPONENT commands)
  install(FILES ${COMMAND_MAN_PAGES} DESTINATION share/man/man1 COMPONENT commands)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/blenvex-files ${PROJECT_SOURCE_DIR}/completion/metrivex-area
          DESTINATION ${COMMANDS_COMPLETIONS_DIR} COMPONENT commands)
  string(APPEND packaged_programs "$<TARGET_FILE:metrivex-area>\n$<TARGET_FILE:blenvex-files>\n")
  math(EXPR packaged_count "${packaged_count} + 2")
endif()
# Where the Makefile's install targets put and remove the commands' files.
file(WRITE ${PROJECT_BINARY_DIR}/commands-layout.txt
  "private=${COMMANDS_PRIVATE_DIR}\ncompletions=${COMMANDS_COMPLETIONS_DIR}\n")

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
# The GEGL module is packed where the build makes it.
set(PACKAGE_GEGL_SENTENCE "")
if(TARGET blenvex_gegl)
  if(HAVE_GIMP3)
    set(PACKAGE_GEGL_USE "GIMP 3 shows as a live filter")
  else()
    set(PACKAGE_GEGL_USE "GIMP lists under Tools > GEGL Operation")
  endif()
  set(PACKAGE_GEGL_SENTENCE "
blenvex is also the GEGL operation vex:blenvex, which
${PACKAGE_GEGL_USE}, and the gegl tool runs on files.")
endif()
# The lines as they appear in the control file; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION "\
Two plug-ins for the GIMP ${PLUGIN_HOST_GIMP} image editor.
metrivex counts the pixels of the foreground colour inside the selection
and turns the count into an area on the ground, from the scan resolution
and the map scale, in square millimetres, metres or kilometres. blenvex
softens the stair-stepped edges of pixel art and hard-edged drawings; flat
areas and straight edges pass unchanged. In GIMP they are
${PLUGIN_HOST_MENUS} in the menus, and
${PLUGIN_HOST_SCRIPT_NAMES} in Script-Fu. The commands
blenvex-files and metrivex-area run the same rules over many image files,
without GIMP.${PACKAGE_GEGL_SENTENCE}")
# Each component at its prefix: the plug-ins in GIMP's folder, the commands
# below /usr.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};plugins;${PLUGIN_HOST_LIBDIR}"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};commands;/usr")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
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
