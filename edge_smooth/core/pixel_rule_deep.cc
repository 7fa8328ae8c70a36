// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's pixel rule for pixels deeper than 8 bits a channel: 16- and
// 32-bit unsigned integers, 32- and 64-bit floats, with 1 to 4 channels and
// alpha last or none. Each layout is its own instance of one template, chosen
// once per pass by select_smooth_row_for; the pixel loop never branches on
// the layout. 8-bit pixels go to the SIMD row functions of pixel_rule.cc.
//
// Pixels are compared whole and bitwise (so a float -0 differs from +0, and a
// NaN equals the same NaN). The weights 3/5/6 are summed per channel in
// sub-pixel order E0 .. E8: in a 64-bit integer for the integer types, and
// in double for the float types, where the order fixes the result to the
// last bit.

#include <cstring>
#include <type_traits>

#include "edge_smooth/core/pixel_rule.h"

namespace {

template <typename T, int N>
struct Px {
  T c[N];
};

template <typename T, int N>
inline Px<T, N> load(const std::uint8_t *p) {
  Px<T, N> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Sub-pixel sources: which of the five pixels each of E0 .. E8 takes.
enum Source : std::uint8_t { kE, kD, kB, kF, kH };

struct Block {
  Source s[9];
};

// The nine sources for one combination of the eight equalities the
// conditions test (bit k of eq as below).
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

struct BlockTable {
  Block b[256];
};

constexpr BlockTable make_blocks() {
  BlockTable t{};
  for (unsigned eq = 0; eq < 256; ++eq) t.b[eq] = block_for(eq);
  return t;
}

constexpr BlockTable kBlocks = make_blocks();
constexpr int kWeight[9] = {3, 5, 3, 5, 6, 5, 3, 5, 3};

// The same blocks as the weight each source pixel (E, D, B, F, H) gets.
struct SourceWeights {
  std::uint8_t of[5];
};
struct SourceWeightTable {
  SourceWeights w[256];
};
constexpr SourceWeightTable make_source_weights() {
  SourceWeightTable t{};
  for (unsigned eq = 0; eq < 256; ++eq)
    for (int k = 0; k < 9; ++k) t.w[eq].of[kBlocks.b[eq].s[k]] += kWeight[k];
  return t;
}
constexpr SourceWeightTable kSourceWeights = make_source_weights();

// Whole pixels compared in place, a 64-bit word at a time where the pixel
// size allows (every layout but 1- and 3-channel 16-bit, and 1- and
// 3-channel 32-bit ones, which compare in 32- or 16-bit steps).
template <std::size_t Bytes>
inline bool same_bytes(const std::uint8_t *p, const std::uint8_t *q) {
  if constexpr (Bytes % 8 == 0) {
    std::uint64_t diff = 0;
    for (std::size_t k = 0; k < Bytes; k += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, p + k, 8);
      std::memcpy(&b, q + k, 8);
      diff |= a ^ b;
    }
    return diff == 0;
  } else if constexpr (Bytes % 4 == 0) {
    std::uint32_t diff = 0;
    for (std::size_t k = 0; k < Bytes; k += 4) {
      std::uint32_t a, b;
      std::memcpy(&a, p + k, 4);
      std::memcpy(&b, q + k, 4);
      diff |= a ^ b;
    }
    return diff == 0;
  } else {
    return std::memcmp(p, q, Bytes) == 0;
  }
}

// The alpha channel of the pixel at p has the value 0 (for floats, +0 and
// -0 alike).
template <typename T, int N, bool Alpha>
inline bool transparent_at(const std::uint8_t *p) {
  if constexpr (Alpha) {
    T a;
    std::memcpy(&a, p + (N - 1) * sizeof(T), sizeof(T));
    return a == T(0);
  } else {
    return false;
  }
}

template <typename T, int N, bool Alpha>
void smooth_row_deep(const std::uint8_t *above, const std::uint8_t *current,
                     const std::uint8_t *below, int x1, int x2, std::uint8_t *out) {
  using P = Px<T, N>;
  constexpr std::size_t kBpp = sizeof(P);
  if (x1 >= x2) return;
  // Every pixel starts as its centre; the few that change are overwritten.
  std::memcpy(out, current + static_cast<std::size_t>(x1 + 1) * kBpp,
              static_cast<std::size_t>(x2 - x1) * kBpp);
  for (int x = x1; x < x2; ++x) {
    const std::size_t at = static_cast<std::size_t>(x) * kBpp;
    const std::uint8_t *pe = current + at + kBpp;
    if (transparent_at<T, N, Alpha>(pe)) continue;
    // Transparent neighbours stand for E: pointers choose which pixel
    // stands where.
    const std::uint8_t *pb = above + at + kBpp;
    const std::uint8_t *pd = current + at;
    const std::uint8_t *pf = current + at + 2 * kBpp;
    const std::uint8_t *ph = below + at + kBpp;
    if constexpr (Alpha) {
      if (transparent_at<T, N, Alpha>(pb)) pb = pe;
      if (transparent_at<T, N, Alpha>(pd)) pd = pe;
      if (transparent_at<T, N, Alpha>(pf)) pf = pe;
    }
    if (same_bytes<kBpp>(pb, ph) || same_bytes<kBpp>(pd, pf)) continue;
    const std::uint8_t *pa = above + at;
    const std::uint8_t *pc = above + at + 2 * kBpp;
    const std::uint8_t *pg = below + at;
    const std::uint8_t *pi = below + at + 2 * kBpp;
    if constexpr (Alpha) {
      if (transparent_at<T, N, Alpha>(pa)) pa = pe;
      if (transparent_at<T, N, Alpha>(pc)) pc = pe;
      // G and I stand for H, which is used as it is.
      if (transparent_at<T, N, Alpha>(pg)) pg = ph;
      if (transparent_at<T, N, Alpha>(pi)) pi = ph;
    }
    const unsigned eq =
        (same_bytes<kBpp>(pd, pb) ? kDB : 0u) | (same_bytes<kBpp>(pd, ph) ? kDH : 0u) |
        (same_bytes<kBpp>(pb, pf) ? kBF : 0u) | (same_bytes<kBpp>(ph, pf) ? kHF : 0u) |
        (same_bytes<kBpp>(pe, pa) ? kEA : 0u) | (same_bytes<kBpp>(pe, pg) ? kEG : 0u) |
        (same_bytes<kBpp>(pe, pc) ? kEC : 0u) | (same_bytes<kBpp>(pe, pi) ? kEI : 0u);
    const Block &blk = kBlocks.b[eq];
    const P src[5] = {load<T, N>(pe), load<T, N>(pd), load<T, N>(pb), load<T, N>(pf),
                      load<T, N>(ph)};
    P result;
    for (int j = 0; j < N; ++j) {
      if constexpr (std::is_floating_point_v<T>) {
        double sum = 0.0;
        for (int k = 0; k < 9; ++k) sum += kWeight[k] * static_cast<double>(src[blk.s[k]].c[j]);
        result.c[j] = static_cast<T>(sum / 38.0);
      } else {
        // Integer sums do not depend on the order: the weights summed by
        // source pixel, once per neighbourhood.
        const SourceWeights &w = kSourceWeights.w[eq];
        std::uint64_t sum = 19;
        for (int q = 0; q < 5; ++q) sum += static_cast<std::uint64_t>(w.of[q]) * src[q].c[j];
        result.c[j] = static_cast<T>(sum / 38);
      }
    }
    std::memcpy(out + static_cast<std::size_t>(x - x1) * kBpp, &result, kBpp);
  }
}

template <typename T>
SmoothRowFn row_fn(int channels, bool has_alpha) {
  static constexpr SmoothRowFn kFns[8] = {
      smooth_row_deep<T, 1, false>, smooth_row_deep<T, 1, true>,  smooth_row_deep<T, 2, false>,
      smooth_row_deep<T, 2, true>,  smooth_row_deep<T, 3, false>, smooth_row_deep<T, 3, true>,
      smooth_row_deep<T, 4, false>, smooth_row_deep<T, 4, true>,
  };
  return kFns[(channels - 1) * 2 + (has_alpha ? 1 : 0)];
}

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE single and double");

}  // namespace

int channel_bytes(ChannelType type) {
  switch (type) {
    case ChannelType::kU8:
      return 1;
    case ChannelType::kU16:
      return 2;
    case ChannelType::kU32:
      return 4;
    case ChannelType::kFloat:
      return 4;
    case ChannelType::kDouble:
      return 8;
  }
  return 0;
}

SmoothRowFn select_smooth_row_for(ChannelType type, int channels, bool has_alpha) {
  if (channels < 1 || channels > 4) return nullptr;
  switch (type) {
    case ChannelType::kU8:
      return select_smooth_row(channels, has_alpha);
    case ChannelType::kU16:
      return row_fn<std::uint16_t>(channels, has_alpha);
    case ChannelType::kU32:
      return row_fn<std::uint32_t>(channels, has_alpha);
    case ChannelType::kFloat:
      return row_fn<float>(channels, has_alpha);
    case ChannelType::kDouble:
      return row_fn<double>(channels, has_alpha);
  }
  return nullptr;
}
