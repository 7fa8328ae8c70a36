// SPDX-License-Identifier: GPL-3.0-or-later
// The --help text of each batch command: the one description of its
// options, from which its manual page is made too.
#pragma once

#include <string>

// `prog` the name it was called by, `timeout` the default --timeout.
std::string metrivex_area_usage(const std::string &prog, const std::string &timeout);
std::string blenvex_files_usage(const std::string &prog, const std::string &timeout);
