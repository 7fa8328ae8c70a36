// SPDX-License-Identifier: GPL-3.0-or-later
// The nearest-colour rule of metrivex's tolerance written plainly, for the
// tests that hold the rule to it: each pixel's difference to every legend
// colour worked out on its own, with no memory of colours seen and no
// pruning, so that it shares only the colour difference itself (tested
// against the published pairs) with what it checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "area_measure/core/colour_rule.h"

// The class of the colour `pixel`: k + 1 for the legend colour k nearest to
// it by CIEDE2000 within `t`, the first of equally near ones, 0 when none
// is within t.
inline std::uint32_t plain_nearest(const std::vector<Lab> &legend, double t, const Lab &pixel) {
  std::uint32_t best = 0;
  double least = 0;
  for (std::size_t k = 0; k < legend.size(); ++k) {
    const double d = ciede2000(legend[k], pixel);
    if (d <= t && (best == 0 || d < least)) {
      best = static_cast<std::uint32_t>(k + 1);
      least = d;
    }
  }
  return best;
}

// The class the tolerance gives the sRGB colour (r, g, b), each 0 to 1
// (`legend[k]` the CIELAB of colour k): plain_nearest's, but at t 0 only
// the exact colour counts, the first k for which is_legend_colour(k) is true.
template <typename Exact>
std::uint32_t plain_nearest_class(const std::vector<Lab> &legend, double t, double r, double g,
                                  double b, Exact is_legend_colour) {
  if (t != 0) return plain_nearest(legend, t, lab_from_srgb(r, g, b));
  for (std::size_t k = 0; k < legend.size(); ++k)
    if (is_legend_colour(k)) return static_cast<std::uint32_t>(k + 1);
  return 0;
}
