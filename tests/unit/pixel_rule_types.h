// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of the typed row functions share: the rule's channel type
// of a C++ sample type, and random sample values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>

#include "edge_smooth/core/pixel_rule.h"

template <typename T>
constexpr ChannelType kType = std::is_same<T, std::uint16_t>::value   ? ChannelType::kU16
                              : std::is_same<T, std::uint32_t>::value ? ChannelType::kU32
                              : std::is_same<T, float>::value         ? ChannelType::kFloat
                              : std::is_same<T, double>::value        ? ChannelType::kDouble
                                                                      : ChannelType::kU8;

// A random sample: for floats magnitudes from 1e-6 to 1e6 and signs, so
// that sums lose bits when taken in float or in another order; for integers
// often one of the largest values.
template <typename T>
T random_value(std::mt19937 &rng) {
  if constexpr (std::is_floating_point<T>::value) {
    std::uniform_real_distribution<double> exp10(-6, 6), mant(0, 1);
    const double v = mant(rng) * std::pow(10.0, exp10(rng));
    return T(rng() % 4 == 0 ? -v : v);
  } else {
    const int style = rng() % 3;
    if (style == 0) return std::numeric_limits<T>::max() - T(rng() % 3);
    return T(rng());
  }
}
