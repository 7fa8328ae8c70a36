# SPDX-License-Identifier: GPL-3.0-or-later
# The template against the sources, every catalogue complete and checked
# (po_test.sh), with the build's own xgettext command (po/CMakeLists.txt).
add_test(NAME po_catalogues
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/po_test.sh ${PROJECT_SOURCE_DIR} ${VEX_XGETTEXT_COMMAND})
