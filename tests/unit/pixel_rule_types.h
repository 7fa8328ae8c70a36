// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel rule's channel type of a C++ sample type, for the tests that run
// the typed row functions on vectors of samples.
#pragma once

#include <cstdint>
#include <type_traits>

#include "edge_smooth/core/pixel_rule.h"

template <typename T>
constexpr ChannelType kType = std::is_same<T, std::uint16_t>::value   ? ChannelType::kU16
                              : std::is_same<T, std::uint32_t>::value ? ChannelType::kU32
                              : std::is_same<T, float>::value         ? ChannelType::kFloat
                              : std::is_same<T, double>::value        ? ChannelType::kDouble
                                                                      : ChannelType::kU8;
