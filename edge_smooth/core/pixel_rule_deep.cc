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
#include "edge_smooth/core/scale3x_block.h"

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

// Whole pixels compared in place, a 64-bit word at a time where the pixel
// size allows (every layout but 1- and 3-channel 16-bit, and 1- and
// 3-channel 32-bit ones, which compare in 32- or 16-bit steps).
template <std::size_t Bytes>
inline bool same_bytes(const std::uint8_t *p, const std::uint8_t *q) {
  if constexpr (Bytes % 4 == 0) {
    using Word = std::conditional_t<Bytes % 8 == 0, std::uint64_t, std::uint32_t>;
    Word diff = 0;
    for (std::size_t k = 0; k < Bytes; k += sizeof(Word)) {
      Word a, b;
      std::memcpy(&a, p + k, sizeof(Word));
      std::memcpy(&b, q + k, sizeof(Word));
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

// The pixel at p, or the one at stand_in where p is transparent.
template <typename T, int N, bool Alpha>
inline const std::uint8_t *unless_transparent(const std::uint8_t *p, const std::uint8_t *stand_in) {
  return transparent_at<T, N, Alpha>(p) ? stand_in : p;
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
    // Transparent neighbours stand for E (G and I for H, which is used as
    // it is): pointers choose which pixel stands where.
    const std::uint8_t *pb = unless_transparent<T, N, Alpha>(above + at + kBpp, pe);
    const std::uint8_t *pd = unless_transparent<T, N, Alpha>(current + at, pe);
    const std::uint8_t *pf = unless_transparent<T, N, Alpha>(current + at + 2 * kBpp, pe);
    const std::uint8_t *ph = below + at + kBpp;
    if (same_bytes<kBpp>(pb, ph) || same_bytes<kBpp>(pd, pf)) continue;
    const std::uint8_t *pa = unless_transparent<T, N, Alpha>(above + at, pe);
    const std::uint8_t *pc = unless_transparent<T, N, Alpha>(above + at + 2 * kBpp, pe);
    const std::uint8_t *pg = unless_transparent<T, N, Alpha>(below + at, ph);
    const std::uint8_t *pi = unless_transparent<T, N, Alpha>(below + at + 2 * kBpp, ph);
    const unsigned eq =
        (same_bytes<kBpp>(pd, pb) ? kDB : 0u) | (same_bytes<kBpp>(pd, ph) ? kDH : 0u) |
        (same_bytes<kBpp>(pb, pf) ? kBF : 0u) | (same_bytes<kBpp>(ph, pf) ? kHF : 0u) |
        (same_bytes<kBpp>(pe, pa) ? kEA : 0u) | (same_bytes<kBpp>(pe, pg) ? kEG : 0u) |
        (same_bytes<kBpp>(pe, pc) ? kEC : 0u) | (same_bytes<kBpp>(pe, pi) ? kEI : 0u);
    const Block &blk = kBlocks[eq];
    const P src[kNeighbours] = {load<T, N>(pe), load<T, N>(pd), load<T, N>(pb), load<T, N>(pf),
                                load<T, N>(ph)};
    P result;
    for (int j = 0; j < N; ++j) {
      if constexpr (std::is_floating_point_v<T>) {
        double sum = 0.0;
        for (int k = 0; k < 9; ++k)
          sum += kSubPixelWeight[k] * static_cast<double>(src[blk.s[k]].c[j]);
        result.c[j] = static_cast<T>(sum / 38.0);
      } else {
        // Integer sums do not depend on the order: the weights summed by
        // source pixel, once per neighbourhood.
        const NeighbourWeights &w = kNeighbourWeights[eq];
        std::uint64_t sum = 19;
        for (int q = 0; q < kNeighbours; ++q)
          sum += static_cast<std::uint64_t>(w.of[q]) * src[q].c[j];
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
