// SPDX-License-Identifier: GPL-3.0-or-later
// Rounds float values to half and back, as babl does when the GEGL operation
// or the GIMP 3 driver writes its float results into a half buffer: the
// expected values of the tests that run the rule on half pixels.
#pragma once

#include <babl/babl.h>

#include <cstdint>
#include <vector>

inline void round_to_half(std::vector<float> &v) {
  std::vector<std::uint16_t> h(v.size());
  babl_process(babl_fish(babl_format("Y float"), babl_format("Y half")), v.data(), h.data(),
               static_cast<long>(v.size()));
  babl_process(babl_fish(babl_format("Y half"), babl_format("Y float")), h.data(), v.data(),
               static_cast<long>(v.size()));
}
