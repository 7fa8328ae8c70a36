// SPDX-License-Identifier: GPL-3.0-or-later
// The Scale3x block of blenvex's pixel rule, written once for the row
// functions of every precision (pixel_rule.cc, pixel_rule_deep.cc): for each
// combination of the eight equalities the sub-pixel conditions test, which of
// the neighbourhood's pixels each of the nine sub-pixels E0 .. E8 takes, and
// the weight each of those pixels then gets in the average. All of it is
// computed at compile time.
//
// The neighbourhood, rows above, current and below:
//   A B C
//   D E F
//   G H I
#pragma once

#include <array>
#include <cstdint>

// The pixels a sub-pixel can take: the centre or one of its four direct
// neighbours (the corners only take part in the conditions).
enum Neighbour : std::uint8_t { kE, kD, kB, kF, kH, kNeighbours };

// The eight equalities the sub-pixel conditions test, as bits of the table
// index (in the order the SIMD comparison of pixel_rule.cc produces them).
enum : unsigned {
  kDB = 1u << 0,
  kDH = 1u << 1,
  kBF = 1u << 2,
  kHF = 1u << 3,
  kEA = 1u << 4,
  kEG = 1u << 5,
  kEC = 1u << 6,
  kEI = 1u << 7,
};

// The number of equality combinations, the size of each table.
constexpr unsigned kEqualityCases = 256;

// The nine sub-pixels of the block, in block order E0 .. E8.
struct Block {
  Neighbour s[9];
};

// Sub-pixel weights in block order: 3 at the corners, 5 at the edge middles,
// 6 at the centre, 38 in all.
constexpr int kSubPixelWeight[9] = {3, 5, 3, 5, 6, 5, 3, 5, 3};
constexpr int kWeightTotal = 38;

// The block for one combination of equalities.
constexpr Block block_for(unsigned eq) {
  const bool db = eq & kDB, bf = eq & kBF, dh = eq & kDH, hf = eq & kHF;
  const bool ea = eq & kEA, ec = eq & kEC, eg = eq & kEG, ei = eq & kEI;
  Block b{};
  b.s[0] = db ? kD : kE;
  b.s[1] = ((db && !ec) || (bf && !ea)) ? kB : kE;
  b.s[2] = bf ? kF : kE;
  b.s[3] = ((db && !eg) || (dh && !ea)) ? kD : kE;
  b.s[4] = kE;
  b.s[5] = ((bf && !ei) || (hf && !ec)) ? kF : kE;
  b.s[6] = dh ? kD : kE;
  b.s[7] = ((dh && !ei) || (hf && !eg)) ? kH : kE;
  b.s[8] = hf ? kF : kE;
  return b;
}

// The same block as the weight each of the five pixels gets: of[kD] is the
// sum of the weights of the sub-pixels that take D, and so on.
struct NeighbourWeights {
  std::uint8_t of[kNeighbours];
};

constexpr NeighbourWeights weights_for(unsigned eq) {
  const Block b = block_for(eq);
  NeighbourWeights w{};
  for (int k = 0; k < 9; ++k) w.of[b.s[k]] += kSubPixelWeight[k];
  return w;
}

// Both, for every combination of equalities.
constexpr std::array<Block, kEqualityCases> make_blocks() {
  std::array<Block, kEqualityCases> t{};
  for (unsigned eq = 0; eq < kEqualityCases; ++eq) t[eq] = block_for(eq);
  return t;
}
inline constexpr std::array<Block, kEqualityCases> kBlocks = make_blocks();

constexpr std::array<NeighbourWeights, kEqualityCases> make_neighbour_weights() {
  std::array<NeighbourWeights, kEqualityCases> t{};
  for (unsigned eq = 0; eq < kEqualityCases; ++eq) t[eq] = weights_for(eq);
  return t;
}
inline constexpr std::array<NeighbourWeights, kEqualityCases> kNeighbourWeights =
    make_neighbour_weights();
