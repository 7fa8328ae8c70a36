# Read by cpack before it makes the Debian package: fills in Depends.
#
# dpkg-shlibdeps names the library packages the programs load, each with the
# oldest version that has every symbol they use. For libgimp2.0 that is
# older than the plug-in protocol they are written and tested for, so its
# floor is raised to the GIMP 2.10 series. The list of programs is written
# by the build (Packaging.cmake) with their paths in the build tree.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(STRINGS "${CPACK_PLUGINS_PROGRAM_LIST}" programs)
set(args)
foreach(program IN LISTS programs)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} is not built yet: build the blenvex and metrivex targets first")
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
if(NOT depends MATCHES "(^|, )libgimp2\\.0( |,|$)")
  message(FATAL_ERROR "the programs do not load libgimp: ${depends}")
endif()
string(REGEX REPLACE "(^|, )libgimp2\\.0( \\([^)]*\\))?" "\\1libgimp2.0 (>= ${CPACK_PLUGINS_GIMP_FLOOR})"
  depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
