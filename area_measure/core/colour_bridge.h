// TEMPORARY until the core's colour difference lands: replaced at the merge.
#pragma once
#include <cstdint>
double srgb8_colour_difference(const std::uint8_t *a, const std::uint8_t *b);
inline double srgb8_colour_difference(const std::uint8_t *a, const std::uint8_t *b) {
  return (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) ? 0.0 : 1e9;
}
inline double srgb_colour_difference(const double *a, const double *b) {
  return (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) ? 0.0 : 1e9;
}
