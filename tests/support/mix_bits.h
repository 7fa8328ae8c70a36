// SPDX-License-Identifier: GPL-3.0-or-later
// The bit mixer the sample and fixture generators draw their "random"
// choices from: a 64-bit value stirred (xor-shifts and two multiplications)
// so that every input bit moves about half of the output bits, and the low
// 32 bits of the result. A pure function of its input, so the generated
// images are the same on every machine.
#pragma once

#include <cstdint>

inline std::uint32_t mix_bits(std::uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  v *= 0xc4ceb9fe1a85ec53ULL;
  v ^= v >> 33;
  return static_cast<std::uint32_t>(v);
}
