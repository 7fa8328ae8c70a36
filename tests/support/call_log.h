// SPDX-License-Identifier: GPL-3.0-or-later
// Questions about a stand-in host's log of the calls made to it, the same
// for the libgimp 2 and libgimp 3 stand-ins: `Call` is any record with the
// called function's name in `fn`.
#pragma once

#include <string>
#include <vector>

namespace call_log {

// The calls to `fn`, in order.
template <typename Call>
std::vector<Call> calls_to(const std::vector<Call> &log, const std::string &fn) {
  std::vector<Call> out;
  for (const Call &c : log)
    if (c.fn == fn) out.push_back(c);
  return out;
}

// The names of all calls, in order.
template <typename Call>
std::vector<std::string> names(const std::vector<Call> &log) {
  std::vector<std::string> out;
  for (const Call &c : log) out.push_back(c.fn);
  return out;
}

// The index of the first call to `fn`, or -1.
template <typename Call>
int first_index(const std::vector<Call> &log, const std::string &fn) {
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].fn == fn) return static_cast<int>(i);
  return -1;
}

}  // namespace call_log
