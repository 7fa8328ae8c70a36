# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it makes the Debian package: fills in Depends.
#
# dpkg-shlibdeps names the library packages the programs load, each with the
# oldest version that has every symbol they use. For libgimp that can be
# older than the plug-in interface they are written and tested for (the
# GIMP 2.10 series, or GIMP 3.0), so its floor is raised to that. The list
# of programs is written by the build (Packaging.cmake) with their paths in
# the build tree.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(STRINGS "${CPACK_PLUGINS_PROGRAM_LIST}" programs)
list(LENGTH programs count)
if(NOT count EQUAL CPACK_PLUGINS_PROGRAM_COUNT)
  message(FATAL_ERROR "the build has ${count} of the ${CPACK_PLUGINS_PROGRAM_COUNT} programs "
                      "to package for this GIMP (${programs})")
endif()
set(args)
foreach(program IN LISTS programs)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} is not built yet: run make plugins (or make deb) first")
  endif()
  list(APPEND args "-e${program}")
endforeach()

# dpkg-shlibdeps wants to run in a source package: give it an empty one.
set(work "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${args}
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${rc}): ${err}")
endif()
set(depends "${CMAKE_MATCH_1}")
set(libgimp "${CPACK_PLUGINS_LIBGIMP_PACKAGE}")
if(NOT depends MATCHES "(^|, )(${libgimp})( |,|$)")
  message(FATAL_ERROR "the programs do not load libgimp (${libgimp}): ${depends}")
endif()
set(package "${CMAKE_MATCH_2}")
# The floor dpkg-shlibdeps found stays when it is the higher one.
set(floor "${CPACK_PLUGINS_GIMP_FLOOR}")
string(REGEX REPLACE "([.+])" "\\\\\\1" quoted "${package}")
if(depends MATCHES "(^|, )${quoted} \\(>= ([^)]*)\\)")
  execute_process(COMMAND dpkg --compare-versions "${CMAKE_MATCH_2}" gt "${floor}"
    RESULT_VARIABLE lower)
  if(lower EQUAL 0)
    set(floor "${CMAKE_MATCH_2}")
  endif()
endif()
string(REGEX REPLACE "(^|, )${quoted}( \\([^)]*\\))?" "\\1${package} (>= ${floor})"
  depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
