# SPDX-License-Identifier: GPL-3.0-or-later
# README.md and the manual beside it, docs/*.md, kept true
# (tests/readme/readme_test.sh): every command of their sh blocks run in a
# sandbox copy of the tree (installs into a temp home and a DESTDIR, the
# package through apt --simulate), their inline code and links checked
# against the blocks, the project, its headings and ctest; every form of
# their scheme blocks run in gimp-console; the pictures taken again.
set(readme_test ${CMAKE_CURRENT_LIST_DIR}/readme_test.sh)

add_test(NAME readme_commands
  COMMAND bash ${readme_test} commands ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
# make install, install-user and deb each start from this build tree, as
# the packaging tests do: one at a time.
set_tests_properties(readme_commands PROPERTIES
  LABELS readme TIMEOUT 900 RESOURCE_LOCK build_tree_install)

add_test(NAME readme_scriptfu
  COMMAND bash ${readme_test} scriptfu ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(readme_scriptfu PROPERTIES LABELS "readme;gimp" TIMEOUT 600)

# scripts/readme-pictures starts its own xvfb-run -a.
add_test(NAME readme_pictures
  COMMAND bash ${readme_test} pictures ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(readme_pictures PROPERTIES
  LABELS "readme;gimp" TIMEOUT 900 RESOURCE_LOCK xvfb_display)

# The recipes of docs/many-machines.md on a real ssh and a real Slurm, with the
# commands of make install-user: skipped (77) without root or the daemons.
add_test(NAME readme_remote
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/remote_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(readme_remote PROPERTIES
  LABELS readme TIMEOUT 900 SKIP_RETURN_CODE 77 RESOURCE_LOCK build_tree_install)
