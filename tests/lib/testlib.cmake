# SPDX-License-Identifier: GPL-3.0-or-later
# The shared shell test library (testlib.sh), shown to do what the shell
# tests of every layer rely on.
add_test(NAME testlib_selftest COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/selftest.sh)
