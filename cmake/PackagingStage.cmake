# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack on the staged tree just before it is packed.
#
# The documentation every Debian package carries goes into
# usr/share/doc/PACKAGE: the copyright file (machine-readable, DEP-5) and
# the changelog, compressed as dpkg-deb-built packages have it
# (gzip -9n: no name or time stamp inside). The package is native (its
# version has no Debian revision), so the changelog is changelog.gz. Its
# top entry must be for the version being packed.
#
# The commands' man pages are compressed in the same way, as Debian keeps
# them (usr/share/man/man1/NAME.1.gz).
#
# Then every folder gets mode 755. The folders above the install prefix are
# made by the staging install with the packager's umask, and dpkg creates
# any of them that the target system lacks with the mode they have in the
# package.
set(doc "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/${CPACK_PACKAGE_NAME}")
set(sources "${CPACK_PLUGINS_DOC_SOURCES}")

file(STRINGS "${sources}/changelog" top LIMIT_COUNT 1)
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "${sources}/changelog does not start with an entry for ${CPACK_PACKAGE_NAME}: ${top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "${sources}/changelog starts with version ${CMAKE_MATCH_1}, "
                      "the package is ${CPACK_PACKAGE_VERSION}: add an entry for it")
endif()

file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${sources}/copyright" "${doc}/copyright")
execute_process(COMMAND gzip -9n -c "${sources}/changelog"
  OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of ${sources}/changelog failed (${rc})")
endif()
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz"
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(GLOB pages "${CPACK_TEMPORARY_DIRECTORY}/usr/share/man/man1/*.1")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9n "${page}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of ${page} failed (${rc})")
  endif()
endforeach()

file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(folders)
foreach(entry IN LISTS staged)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    list(APPEND folders "${entry}")
  endif()
endforeach()
if(folders)
  file(CHMOD ${folders} DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
