// SPDX-License-Identifier: GPL-3.0-or-later
// FUZZ_CHECK: the assertion of the fuzz targets. A failed check prints what
// was expected and aborts, which libFuzzer reports as a finding (and saves
// the input) and the corpus replay reports as a failed test.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#define FUZZ_CHECK(cond, ...)                                                         \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #cond); \
      std::fprintf(stderr, __VA_ARGS__);                                              \
      std::fprintf(stderr, "\n");                                                     \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

// Whether two samples are the same: bit for bit, any NaN equal to any NaN.
template <typename T>
bool same_value(T a, T b) {
  if constexpr (std::is_floating_point<T>::value) {
    if (std::isnan(a) && std::isnan(b)) return true;
  }
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
