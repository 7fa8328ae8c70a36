# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project carries its licence line near the top.
add_test(NAME licence_headers
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/licence_headers_test.sh ${PROJECT_SOURCE_DIR})
