// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's pixel rule: magnify a pixel three times with the Scale3x rules and
// average the nine sub-pixels back into one (weights 3 at the corners, 5 at
// the edge middles, 6 at the centre, 38 in all).
//
// The row functions are specialised at compile time on the pixel size and the
// alpha flag, and handle each pixel as one integer. Most pixels of real
// images keep their value (a transparent centre, or B = H or D = F once
// transparent neighbours are substituted), so a row is first copied to the
// output as it is; then a scan of 16 or 32 pixels at a time (SSE2, or AVX2
// where the processor has it) marks in one bit per pixel the few pixels that
// change, and only those are computed. A changing pixel turns its eight
// equalities into an index into a table of sub-pixel weights built at
// compile time from the rule table, and averages all its channels at once.
// Without SIMD the same steps run one pixel at a time.

#include <algorithm>
#include <array>
#include <cstring>

#include "edge_smooth/core/pixel_rule.h"
#include "edge_smooth/core/scale3x_block.h"

#if defined(__SSE2__) && !defined(EDGE_SMOOTH_NO_SIMD)
#define EDGE_SMOOTH_SSE2 1
#include <emmintrin.h>
// Row functions with 256-bit AVX2 scans and blends, chosen at run time on
// machines that have it (the build itself assumes only SSE2).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(EDGE_SMOOTH_NO_AVX2)
#define EDGE_SMOOTH_AVX2 1
#include <immintrin.h>
#endif
#endif

// The loops written once for every code path are forced inline into each
// path's row function, where the path's own vector code then inlines too.
#define EDGE_SMOOTH_INLINE inline __attribute__((always_inline))

namespace {

// Bytes a padded row carries beyond its last pad pixel. The scan reads a
// whole group's worth of vectors even when fewer pixels remain before x2
// (their bits are dropped), which runs at most 63 bytes past the right pad
// pixel.
constexpr std::size_t kRowSlack = 64;

// ---------------------------------------------------------------------------
// Sub-pixel weights per neighbourhood

// The neighbour weights of every combination of equalities in the form a
// blend takes them.
template <typename Entry, typename Make>
constexpr std::array<Entry, kEqualityCases> make_table(Make make) {
  std::array<Entry, kEqualityCases> t{};
  for (unsigned eq = 0; eq < kEqualityCases; ++eq) t[eq] = make(kNeighbourWeights[eq]);
  return t;
}

constexpr bool centre_always_kept() {
  for (const NeighbourWeights &w : kNeighbourWeights)
    if (w.of[kE] < 6) return false;
  return true;
}
static_assert(centre_always_kept(), "E4 always keeps the centre's colour");

// A weighted channel sum lies in 0 .. 38 * 255 + 19; over that range both
// multiply-shift forms below are s / 38 exactly.
constexpr std::uint32_t kMaxSum = 38 * 255 + 19;
constexpr bool div38_exact(std::uint64_t mul, int shift) {
  for (std::uint64_t s = 0; s <= kMaxSum; ++s)
    if (((s * mul) >> shift) != s / 38) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Whole pixels as integers: byte j of the pixel is bits 8j .. 8j+7.

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kBigEndian = true;
#else
constexpr bool kBigEndian = false;
#endif

// Loads one pixel. A 3-byte pixel is read as a 4-byte word and masked, which
// may read one byte past it (the row slack covers the right pad pixel).
template <int Bpp>
inline std::uint32_t load(const std::uint8_t *p) {
  if constexpr (Bpp == 1) {
    return *p;
  } else if constexpr (Bpp == 2) {
    std::uint16_t w;
    std::memcpy(&w, p, 2);
    if constexpr (kBigEndian) w = __builtin_bswap16(w);
    return w;
  } else {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (kBigEndian) w = __builtin_bswap32(w);
    if constexpr (Bpp == 3) w &= 0xFFFFFFu;
    return w;
  }
}

template <int Bpp>
inline void store(std::uint8_t *p, std::uint32_t w) {
  if constexpr (Bpp == 1) {
    *p = static_cast<std::uint8_t>(w);
  } else {
    if constexpr (kBigEndian) w = __builtin_bswap32(w);
    std::memcpy(p, &w, Bpp);
  }
}

template <int Bpp>
constexpr std::uint32_t kAlphaBits = 0xFFu << (8 * (Bpp - 1));

// A neighbour with alpha 0 stands for another pixel; any other alpha counts.
template <int Bpp>
inline std::uint32_t unless_transparent(std::uint32_t p, std::uint32_t stand_in) {
  return (p & kAlphaBits<Bpp>) ? p : stand_in;
}

// True when the rule leaves E as it is: a transparent centre, or B = H or
// D = F once transparent neighbours stand for E. The pointers address the
// left column of the neighbourhood (padded index x) in each row.
template <int Bpp, bool Alpha>
inline bool keeps_centre(const std::uint8_t *above, const std::uint8_t *current,
                         const std::uint8_t *below) {
  const std::uint32_t e = load<Bpp>(current + Bpp);
  std::uint32_t b = load<Bpp>(above + Bpp);
  std::uint32_t d = load<Bpp>(current);
  std::uint32_t f = load<Bpp>(current + 2 * Bpp);
  const std::uint32_t h = load<Bpp>(below + Bpp);
  bool clear = false;
  if constexpr (Alpha) {
    clear = (e & kAlphaBits<Bpp>) == 0;
    b = unless_transparent<Bpp>(b, e);
    d = unless_transparent<Bpp>(d, e);
    f = unless_transparent<Bpp>(f, e);
  }
  // Bitwise, not short-circuit: the scan runs this without branches.
  return clear | (b == h) | (d == f);
}

#ifdef EDGE_SMOOTH_SSE2

// ---------------------------------------------------------------------------
// A changing pixel with SSE2: the three rows of the neighbourhood as three
// vectors of one pixel per 32-bit lane, all eight equalities in two compares,
// and the average as three multiply-adds of 16-bit channel pairs.

// Weights as the multiply-add takes them: (D, B), (F, H) and (E, rounding)
// pairs of 16-bit factors, repeated for the four channels.
struct alignas(16) WeightPairs {
  std::uint32_t db[4], fh[4], e_round[4];
};
constexpr std::array<WeightPairs, kEqualityCases> kWeightPairs =
    make_table<WeightPairs>([](NeighbourWeights w) {
      const std::uint32_t db = w.of[kD] | (std::uint32_t{w.of[kB]} << 16);
      const std::uint32_t fh = w.of[kF] | (std::uint32_t{w.of[kH]} << 16);
      const std::uint32_t er = w.of[kE] | (19u << 16);
      return WeightPairs{{db, db, db, db}, {fh, fh, fh, fh}, {er, er, er, er}};
    });

inline __m128i load_weights(const std::uint32_t (&w)[4]) {
  return _mm_load_si128(reinterpret_cast<const __m128i *>(w));
}

// The sums fit 16-bit lanes, and (s * 55189) >> 21 is s / 38: a high-half
// multiply and a shift by 5.
static_assert(div38_exact(55189, 21), "multiply-shift division by 38");

// Pixels x, x+1, x+2 of a row in lanes 0, 1, 2 (lane 3 unused). Reads up to
// 16 bytes from p, which the row slack allows.
template <int Bpp>
inline __m128i row_lanes(const std::uint8_t *p) {
  const __m128i zero = _mm_setzero_si128();
  if constexpr (Bpp == 4) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  } else if constexpr (Bpp == 2) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), zero);
  } else if constexpr (Bpp == 1) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(w)), zero),
                              zero);
  } else {
    // Bytes 0-2, 3-5 and 6-8 moved to the bottom of lanes 0, 1 and 2.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i ab = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    const __m128i abc = _mm_unpacklo_epi64(ab, _mm_srli_si128(v, 6));
    return _mm_and_si128(abc, _mm_setr_epi32(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0));
  }
}

// One vector width's primitives: Narrow here (SSE2, 128 bits), Wide with the
// AVX2 row functions (256 bits). The scan further down is written once over
// them. A group is the pixels one step of the scan decides; W::kGroup<Bpp>
// of them fill kVectors<Bpp> vectors of whole pixels (1, 2 or 4 bytes).
struct Narrow {
  using V = __m128i;
  static constexpr int kBytes = 16;
  template <int Bpp>
  static constexpr int kGroup = 16;
  static V load(const std::uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const V *>(p)); }
  static V zero() { return _mm_setzero_si128(); }
  static V bit_or(V a, V b) { return _mm_or_si128(a, b); }
  static V bit_and(V a, V b) { return _mm_and_si128(a, b); }
  static V min_u8(V a, V b) { return _mm_min_epu8(a, b); }
  static V equal_u8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V select(V mask, V if_set, V if_clear) {
    return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
  }
  static unsigned byte_bits(V v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
  // All bytes of each pixel set where the two pixels are equal.
  template <int Bpp>
  static V same(V a, V b) {
    if constexpr (Bpp == 1)
      return _mm_cmpeq_epi8(a, b);
    else if constexpr (Bpp == 2)
      return _mm_cmpeq_epi16(a, b);
    else
      return _mm_cmpeq_epi32(a, b);
  }
  // The alpha bytes of a vector of 2- or 4-byte pixels.
  template <int Bpp>
  static V alpha() {
    if constexpr (Bpp == 2)
      return _mm_set1_epi16(-256);
    else
      return _mm_set1_epi32(static_cast<int>(0xFF000000u));
  }
  // One bit per pixel from the pixel flags of a group's vectors.
  template <int Bpp>
  static unsigned pixel_bits(const V *k) {
    if constexpr (Bpp == 1)
      return byte_bits(k[0]);
    else if constexpr (Bpp == 2)
      return byte_bits(_mm_packs_epi16(k[0], k[1]));
    else
      return byte_bits(_mm_packs_epi16(_mm_packs_epi32(k[0], k[1]), _mm_packs_epi32(k[2], k[3])));
  }
};

// The output of a pixel known to change: an opaque centre with B != H and
// D != F after substitution.
template <int Bpp, bool Alpha>
inline std::uint32_t blend_vector(const std::uint8_t *above, const std::uint8_t *current,
                                  const std::uint8_t *below) {
  __m128i r0 = row_lanes<Bpp>(above);    // A B C
  __m128i r1 = row_lanes<Bpp>(current);  // D E F
  __m128i r2 = row_lanes<Bpp>(below);    // G H I
  const __m128i e4 = _mm_shuffle_epi32(r1, 0x55);
  if constexpr (Alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlphaBits<Bpp>));
    auto clear = [&](__m128i v) { return _mm_cmpeq_epi32(_mm_and_si128(v, alpha), zero); };
    // Most neighbourhoods are opaque throughout and need no substitution.
    const __m128i alpha3 =
        _mm_setr_epi32(static_cast<int>(kAlphaBits<Bpp>), static_cast<int>(kAlphaBits<Bpp>),
                       static_cast<int>(kAlphaBits<Bpp>), 0);
    const __m128i low = _mm_and_si128(_mm_min_epu8(r0, _mm_min_epu8(r1, r2)), alpha3);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(low, alpha3)) != 0xFFFF) {
      // A, B, C, D, F stand for E (E itself is opaque here); G and I for H,
      // which stays as it is.
      r0 = Narrow::select(clear(r0), e4, r0);
      r1 = Narrow::select(clear(r1), e4, r1);
      const __m128i corners = _mm_setr_epi32(-1, 0, -1, 0);
      r2 = Narrow::select(_mm_and_si128(clear(r2), corners), _mm_shuffle_epi32(r2, 0x55), r2);
    }
  }
  const __m128i agbh = _mm_unpacklo_epi32(r0, r2);
  const __m128i ci = _mm_unpackhi_epi32(r0, r2);
  // Lanes (D,B) (D,H) (F,B) (F,H), then (E,A) (E,G) (E,C) (E,I).
  const __m128i eq1 = _mm_cmpeq_epi32(_mm_shuffle_epi32(r1, _MM_SHUFFLE(2, 2, 0, 0)),
                                      _mm_shuffle_epi32(agbh, _MM_SHUFFLE(3, 2, 3, 2)));
  const __m128i eq2 = _mm_cmpeq_epi32(e4, _mm_unpacklo_epi64(agbh, ci));
  const unsigned eq = static_cast<unsigned>(_mm_movemask_epi8(
                          _mm_packs_epi16(_mm_packs_epi32(eq1, eq2), _mm_setzero_si128()))) &
                      0xFFu;
  const WeightPairs &w = kWeightPairs[eq];

  // Channel pairs (d_j, b_j), (f_j, h_j), (e_j, 1) in 16-bit lanes.
  const __m128i zero = _mm_setzero_si128();
  auto pairs = [&](__m128i p, __m128i q) {
    return _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, q), zero);
  };
  const __m128i db = pairs(r1, _mm_srli_si128(agbh, 8));  // D with B
  const __m128i fh = pairs(_mm_srli_si128(r1, 8), _mm_srli_si128(agbh, 12));
  const __m128i e1 = pairs(e4, _mm_set1_epi8(1));
  const __m128i sum = _mm_add_epi32(
      _mm_add_epi32(_mm_madd_epi16(db, load_weights(w.db)), _mm_madd_epi16(fh, load_weights(w.fh))),
      _mm_madd_epi16(e1, load_weights(w.e_round)));
  const __m128i s16 = _mm_packs_epi32(sum, sum);
  const __m128i q =
      _mm_srli_epi16(_mm_mulhi_epu16(s16, _mm_set1_epi16(static_cast<short>(55189))), 5);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
}

#endif

// ---------------------------------------------------------------------------
// A changing pixel, one integer at a time: channel sums in the 32-bit lanes
// of 64-bit words (at most 9709 each, so lanes never carry into each other),
// divided by 38 together.

constexpr std::uint64_t kDiv38Mul = 27595;
constexpr int kDiv38Shift = 20;
static_assert(div38_exact(kDiv38Mul, kDiv38Shift) && kMaxSum * kDiv38Mul < (1ull << 32),
              "multiply-shift division by 38 in 32-bit lanes");

inline std::uint64_t div38_lanes(std::uint64_t sums) {
  return ((sums * kDiv38Mul) >> kDiv38Shift) & 0x000000FF000000FFull;
}

template <int Bpp>
inline std::uint32_t average(const NeighbourWeights &w, std::uint32_t d, std::uint32_t b,
                             std::uint32_t f, std::uint32_t h, std::uint32_t e) {
  if constexpr (Bpp == 1) {
    return (w.of[kD] * d + w.of[kB] * b + w.of[kF] * f + w.of[kH] * h + w.of[kE] * e + 19) / 38;
  } else if constexpr (Bpp == 2) {
    // Channel 0 in lane 0, channel 1 in lane 1.
    auto lanes = [](std::uint32_t p) { return (p & 0xFFu) | (std::uint64_t{p & 0xFF00u} << 24); };
    const std::uint64_t s = w.of[kD] * lanes(d) + w.of[kB] * lanes(b) + w.of[kF] * lanes(f) +
                            w.of[kH] * lanes(h) + w.of[kE] * lanes(e) + 0x0000001300000013ull;
    const std::uint64_t q = div38_lanes(s);
    return static_cast<std::uint32_t>(q | (q >> 24));
  } else {
    // Channels 0 and 2 in one word, channels 1 and 3 in the other (for
    // 3-byte pixels channel "3" averages zeros to 0).
    auto even = [](std::uint32_t p) { return (p & 0xFFu) | (std::uint64_t{p & 0xFF0000u} << 16); };
    auto odd = [](std::uint32_t p) {
      return ((p >> 8) & 0xFFu) | (std::uint64_t{p & 0xFF000000u} << 8);
    };
    const std::uint64_t se = w.of[kD] * even(d) + w.of[kB] * even(b) + w.of[kF] * even(f) +
                             w.of[kH] * even(h) + w.of[kE] * even(e) + 0x0000001300000013ull;
    const std::uint64_t so = w.of[kD] * odd(d) + w.of[kB] * odd(b) + w.of[kF] * odd(f) +
                             w.of[kH] * odd(h) + w.of[kE] * odd(e) + 0x0000001300000013ull;
    const std::uint64_t qe = div38_lanes(se);
    const std::uint64_t qo = div38_lanes(so);
    return static_cast<std::uint32_t>(qe | (qe >> 16)) | static_cast<std::uint32_t>(qo << 8) |
           static_cast<std::uint32_t>(qo >> 8);
  }
}

template <int Bpp, bool Alpha>
inline std::uint32_t blend_plain(const std::uint8_t *above, const std::uint8_t *current,
                                 const std::uint8_t *below) {
  std::uint32_t a = load<Bpp>(above);
  std::uint32_t b = load<Bpp>(above + Bpp);
  std::uint32_t c = load<Bpp>(above + 2 * Bpp);
  std::uint32_t d = load<Bpp>(current);
  const std::uint32_t e = load<Bpp>(current + Bpp);
  std::uint32_t f = load<Bpp>(current + 2 * Bpp);
  std::uint32_t g = load<Bpp>(below);
  const std::uint32_t h = load<Bpp>(below + Bpp);
  std::uint32_t i = load<Bpp>(below + 2 * Bpp);
  if constexpr (Alpha) {
    a = unless_transparent<Bpp>(a, e);
    b = unless_transparent<Bpp>(b, e);
    c = unless_transparent<Bpp>(c, e);
    d = unless_transparent<Bpp>(d, e);
    f = unless_transparent<Bpp>(f, e);
    // The lower corners stand for H, which itself is never replaced.
    g = unless_transparent<Bpp>(g, h);
    i = unless_transparent<Bpp>(i, h);
  }
  const unsigned eq = (d == b ? kDB : 0u) | (b == f ? kBF : 0u) | (d == h ? kDH : 0u) |
                      (h == f ? kHF : 0u) | (e == a ? kEA : 0u) | (e == c ? kEC : 0u) |
                      (e == g ? kEG : 0u) | (e == i ? kEI : 0u);
  return average<Bpp>(kNeighbourWeights[eq], d, b, f, h, e);
}

// The output of a pixel known to change: an opaque centre with B != H and
// D != F after substitution.
template <int Bpp, bool Alpha>
inline std::uint32_t blend(const std::uint8_t *above, const std::uint8_t *current,
                           const std::uint8_t *below) {
#ifdef EDGE_SMOOTH_SSE2
  return blend_vector<Bpp, Alpha>(above, current, below);
#else
  return blend_plain<Bpp, Alpha>(above, current, below);
#endif
}

// ---------------------------------------------------------------------------
// Scanning for the pixels that keep their centre: bit p of the result is
// pixel p of the word (64 pixels, 63 for 3-byte pixels) starting at the
// given left columns; bits from n on are left to the caller to drop.

template <int Bpp>
constexpr int kWordPixels = Bpp == 3 ? 63 : 64;

// One pixel at a time: the portable scan, and the one for layouts the host
// never hands over (alpha without colour, RGB with a 3rd-byte alpha).
template <int Bpp, bool Alpha>
inline std::uint64_t keep_bits_plain(const std::uint8_t *above, const std::uint8_t *current,
                                     const std::uint8_t *below, int n) {
  std::uint64_t keep = 0;
  for (int p = 0; p < n; ++p) {
    const std::size_t at = static_cast<std::size_t>(p) * Bpp;
    keep |= std::uint64_t{keeps_centre<Bpp, Alpha>(above + at, current + at, below + at)} << p;
  }
  return keep;
}

#ifdef EDGE_SMOOTH_SSE2

inline std::uint64_t every_third_bit(std::uint64_t x) {
  x &= 0x1249249249249249ull;
  x = (x ^ (x >> 2)) & 0x10c30c30c30c30c3ull;
  x = (x ^ (x >> 4)) & 0x100f00f00f00f00full;
  x = (x ^ (x >> 8)) & 0x001f0000ff0000ffull;
  x = (x ^ (x >> 16)) & 0x001f00000000ffffull;
  x = (x ^ (x >> 32)) & 0x00000000001fffffull;
  return x;
}

// The scan with 128-bit vectors.
namespace narrow {
using W = Narrow;
#define EDGE_SMOOTH_STEP EDGE_SMOOTH_INLINE
#include "edge_smooth/core/scan_steps.inc"
#undef EDGE_SMOOTH_STEP
}  // namespace narrow

template <int Bpp, bool Alpha>
inline std::uint64_t keep_bits(const std::uint8_t *above, const std::uint8_t *current,
                               const std::uint8_t *below, int n) {
  return narrow::keep_bits<Bpp, Alpha>(above, current, below, n);
}

#else

template <int Bpp, bool Alpha>
inline std::uint64_t keep_bits(const std::uint8_t *above, const std::uint8_t *current,
                               const std::uint8_t *below, int n) {
  return keep_bits_plain<Bpp, Alpha>(above, current, below, n);
}

#endif

// The row loop of every code path, written once: the row copied to the
// output as it is, then the changing pixels of each word, which Path's scan
// marks, blended one at a time, or two at a time where Path has a pair
// blend (kPairs). Always inlined into each path's row function.
template <class Path, int Bpp, bool Alpha>
EDGE_SMOOTH_INLINE void smooth_row_with(const std::uint8_t *above, const std::uint8_t *current,
                                        const std::uint8_t *below, int x1, int x2,
                                        std::uint8_t *out) {
  if (x1 >= x2) return;
  // Every pixel starts as its centre; the changing ones are overwritten.
  std::memcpy(out, current + static_cast<std::size_t>(x1 + 1) * Bpp,
              static_cast<std::size_t>(x2 - x1) * Bpp);
  constexpr int kWord = kWordPixels<Bpp>;
  for (int x = x1; x < x2; x += kWord) {
    const int n = std::min(kWord, x2 - x);
    const std::size_t at = static_cast<std::size_t>(x) * Bpp;
    std::uint64_t change =
        ~Path::template scan<Bpp, Alpha>(above + at, current + at, below + at, n);
    if (n < 64) change &= (std::uint64_t{1} << n) - 1;
    std::uint8_t *o = out + static_cast<std::size_t>(x - x1) * Bpp;
    while (change) {
      const std::size_t p = static_cast<std::size_t>(__builtin_ctzll(change)) * Bpp;
      change &= change - 1;
      if constexpr (Path::kPairs) {
        if (change) {
          const std::size_t q = static_cast<std::size_t>(__builtin_ctzll(change)) * Bpp;
          change &= change - 1;
          Path::template blend_pair<Bpp, Alpha>(above + at, current + at, below + at, p, q, o);
          continue;
        }
      }
      store<Bpp>(o + p, blend<Bpp, Alpha>(above + at + p, current + at + p, below + at + p));
    }
  }
}

#ifdef EDGE_SMOOTH_AVX2

// ---------------------------------------------------------------------------
// The same scan and blend on 256-bit vectors. Compiled for AVX2 function by
// function (the target attribute); only reached through select_smooth_row
// when the processor has AVX2.

#define EDGE_SMOOTH_WIDE __attribute__((target("avx2")))

// The scan's primitives on 256-bit vectors: a group is 32 grey pixels in one
// vector, or 16 pixels of 2 or 4 bytes in one or two.
struct Wide {
  using V = __m256i;
  static constexpr int kBytes = 32;
  template <int Bpp>
  static constexpr int kGroup = Bpp == 1 ? 32 : 16;
  EDGE_SMOOTH_WIDE static V load(const std::uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const V *>(p));
  }
  EDGE_SMOOTH_WIDE static V zero() { return _mm256_setzero_si256(); }
  EDGE_SMOOTH_WIDE static V bit_or(V a, V b) { return _mm256_or_si256(a, b); }
  EDGE_SMOOTH_WIDE static V bit_and(V a, V b) { return _mm256_and_si256(a, b); }
  EDGE_SMOOTH_WIDE static V min_u8(V a, V b) { return _mm256_min_epu8(a, b); }
  EDGE_SMOOTH_WIDE static V equal_u8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  EDGE_SMOOTH_WIDE static V select(V mask, V if_set, V if_clear) {
    return _mm256_blendv_epi8(if_clear, if_set, mask);
  }
  EDGE_SMOOTH_WIDE static unsigned byte_bits(V v) {
    return static_cast<unsigned>(_mm256_movemask_epi8(v));
  }
  template <int Bpp>
  EDGE_SMOOTH_WIDE static V same(V a, V b) {
    if constexpr (Bpp == 1)
      return _mm256_cmpeq_epi8(a, b);
    else if constexpr (Bpp == 2)
      return _mm256_cmpeq_epi16(a, b);
    else
      return _mm256_cmpeq_epi32(a, b);
  }
  template <int Bpp>
  EDGE_SMOOTH_WIDE static V alpha() {
    if constexpr (Bpp == 2)
      return _mm256_set1_epi16(-256);
    else
      return _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  }
  template <int Bpp>
  EDGE_SMOOTH_WIDE static unsigned pixel_bits(const V *k) {
    if constexpr (Bpp == 1) {
      return byte_bits(k[0]);
    } else if constexpr (Bpp == 2) {
      // Packing works within 128-bit halves: pixels 0-7 land in bytes 0-7,
      // pixels 8-15 in bytes 16-23.
      const unsigned m = byte_bits(_mm256_packs_epi16(k[0], k[0]));
      return (m & 0xFFu) | ((m >> 8) & 0xFF00u);
    } else {
      return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(k[0]))) |
             (static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(k[1]))) << 8);
    }
  }
};

// The scan with 256-bit vectors.
namespace wide {
using W = Wide;
#define EDGE_SMOOTH_STEP EDGE_SMOOTH_WIDE EDGE_SMOOTH_INLINE
#include "edge_smooth/core/scan_steps.inc"
#undef EDGE_SMOOTH_STEP
}  // namespace wide

// Two changing pixels at once: blend_vector with one neighbourhood in each
// 128-bit half (the shuffles, packs and byte shifts all stay within halves).
template <int Bpp>
EDGE_SMOOTH_WIDE inline __m256i two_rows(const std::uint8_t *p, const std::uint8_t *q) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(row_lanes<Bpp>(p)), row_lanes<Bpp>(q), 1);
}

EDGE_SMOOTH_WIDE inline __m256i two_weights(const std::uint32_t (&p)[4],
                                            const std::uint32_t (&q)[4]) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(load_weights(p)), load_weights(q), 1);
}

// All bytes of each 32-bit lane set where the lane's alpha bits are 0.
EDGE_SMOOTH_WIDE inline __m256i clear_lanes(__m256i v, __m256i alpha) {
  return _mm256_cmpeq_epi32(_mm256_and_si256(v, alpha), _mm256_setzero_si256());
}

// Bytes 0-3 of a and b in each half, interleaved and widened to 16 bits.
EDGE_SMOOTH_WIDE inline __m256i channel_pairs(__m256i a, __m256i b) {
  return _mm256_unpacklo_epi8(_mm256_unpacklo_epi8(a, b), _mm256_setzero_si256());
}

template <int Bpp, bool Alpha>
EDGE_SMOOTH_WIDE inline void blend_two(const std::uint8_t *above, const std::uint8_t *current,
                                       const std::uint8_t *below, std::size_t p, std::size_t q,
                                       std::uint8_t *out) {
  __m256i r0 = two_rows<Bpp>(above + p, above + q);
  __m256i r1 = two_rows<Bpp>(current + p, current + q);
  __m256i r2 = two_rows<Bpp>(below + p, below + q);
  const __m256i e4 = _mm256_shuffle_epi32(r1, 0x55);
  const __m256i zero = _mm256_setzero_si256();
  if constexpr (Alpha) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlphaBits<Bpp>));
    const int a = static_cast<int>(kAlphaBits<Bpp>);
    const __m256i alpha3 = _mm256_setr_epi32(a, a, a, 0, a, a, a, 0);
    const __m256i low = _mm256_and_si256(_mm256_min_epu8(r0, _mm256_min_epu8(r1, r2)), alpha3);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(low, alpha3)) != -1) {
      r0 = _mm256_blendv_epi8(r0, e4, clear_lanes(r0, alpha));
      r1 = _mm256_blendv_epi8(r1, e4, clear_lanes(r1, alpha));
      const __m256i corners = _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0);
      r2 = _mm256_blendv_epi8(r2, _mm256_shuffle_epi32(r2, 0x55),
                              _mm256_and_si256(clear_lanes(r2, alpha), corners));
    }
  }
  const __m256i agbh = _mm256_unpacklo_epi32(r0, r2);
  const __m256i ci = _mm256_unpackhi_epi32(r0, r2);
  const __m256i eq1 = _mm256_cmpeq_epi32(_mm256_shuffle_epi32(r1, _MM_SHUFFLE(2, 2, 0, 0)),
                                         _mm256_shuffle_epi32(agbh, _MM_SHUFFLE(3, 2, 3, 2)));
  const __m256i eq2 = _mm256_cmpeq_epi32(e4, _mm256_unpacklo_epi64(agbh, ci));
  const unsigned eq = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_packs_epi16(_mm256_packs_epi32(eq1, eq2), zero)));
  const WeightPairs &wp = kWeightPairs[eq & 0xFFu];
  const WeightPairs &wq = kWeightPairs[(eq >> 16) & 0xFFu];

  const __m256i db = channel_pairs(r1, _mm256_srli_si256(agbh, 8));
  const __m256i fh = channel_pairs(_mm256_srli_si256(r1, 8), _mm256_srli_si256(agbh, 12));
  const __m256i e1 = channel_pairs(e4, _mm256_set1_epi8(1));
  const __m256i sum =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(db, two_weights(wp.db, wq.db)),
                                        _mm256_madd_epi16(fh, two_weights(wp.fh, wq.fh))),
                       _mm256_madd_epi16(e1, two_weights(wp.e_round, wq.e_round)));
  const __m256i s16 = _mm256_packs_epi32(sum, sum);
  const __m256i quo =
      _mm256_srli_epi16(_mm256_mulhi_epu16(s16, _mm256_set1_epi16(static_cast<short>(55189))), 5);
  const __m256i bytes = _mm256_packus_epi16(quo, quo);
  store<Bpp>(out + p, static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes))));
  store<Bpp>(out + q,
             static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1))));
}

// The AVX2 path of the row loop: the wide scan, and changing pixels
// blended two at a time.
struct WideRows {
  static constexpr bool kPairs = true;
  template <int Bpp, bool Alpha>
  EDGE_SMOOTH_WIDE static std::uint64_t scan(const std::uint8_t *above, const std::uint8_t *current,
                                             const std::uint8_t *below, int n) {
    return wide::keep_bits<Bpp, Alpha>(above, current, below, n);
  }
  template <int Bpp, bool Alpha>
  EDGE_SMOOTH_WIDE static void blend_pair(const std::uint8_t *above, const std::uint8_t *current,
                                          const std::uint8_t *below, std::size_t p, std::size_t q,
                                          std::uint8_t *out) {
    blend_two<Bpp, Alpha>(above, current, below, p, q, out);
  }
};

template <int Bpp, bool Alpha>
EDGE_SMOOTH_WIDE void smooth_row_wide(const std::uint8_t *above, const std::uint8_t *current,
                                      const std::uint8_t *below, int x1, int x2,
                                      std::uint8_t *out) {
  smooth_row_with<WideRows, Bpp, Alpha>(above, current, below, x1, x2, out);
}

constexpr SmoothRowFn kWideRowFns[8] = {
    smooth_row_wide<1, false>, smooth_row_wide<1, true>,  smooth_row_wide<2, false>,
    smooth_row_wide<2, true>,  smooth_row_wide<3, false>, smooth_row_wide<3, true>,
    smooth_row_wide<4, false>, smooth_row_wide<4, true>,
};

#endif

// ---------------------------------------------------------------------------
// Rows and pixels

// The SSE2 path of the row loop (or the portable one without SIMD): the
// narrow scan, and changing pixels blended one at a time.
struct NarrowRows {
  static constexpr bool kPairs = false;
  template <int Bpp, bool Alpha>
  static std::uint64_t scan(const std::uint8_t *above, const std::uint8_t *current,
                            const std::uint8_t *below, int n) {
    return keep_bits<Bpp, Alpha>(above, current, below, n);
  }
};

template <int Bpp, bool Alpha>
void smooth_row(const std::uint8_t *above, const std::uint8_t *current, const std::uint8_t *below,
                int x1, int x2, std::uint8_t *out) {
  smooth_row_with<NarrowRows, Bpp, Alpha>(above, current, below, x1, x2, out);
}

template <int Bpp, bool Alpha>
void pixel(const std::uint8_t *above, const std::uint8_t *current, const std::uint8_t *below, int x,
           std::uint8_t *out) {
  const std::size_t at = static_cast<std::size_t>(x) * Bpp;
  if (keeps_centre<Bpp, Alpha>(above + at, current + at, below + at))
    std::memcpy(out, current + at + Bpp, Bpp);  // byte for byte
  else
    store<Bpp>(out, blend<Bpp, Alpha>(above + at, current + at, below + at));
}

using PixelFn = void (*)(const std::uint8_t *, const std::uint8_t *, const std::uint8_t *, int,
                         std::uint8_t *);

// Indexed by (bpp - 1) * 2 + has_alpha.
constexpr SmoothRowFn kRowFns[8] = {
    smooth_row<1, false>, smooth_row<1, true>, smooth_row<2, false>, smooth_row<2, true>,
    smooth_row<3, false>, smooth_row<3, true>, smooth_row<4, false>, smooth_row<4, true>,
};
constexpr PixelFn kPixelFns[8] = {
    pixel<1, false>, pixel<1, true>, pixel<2, false>, pixel<2, true>,
    pixel<3, false>, pixel<3, true>, pixel<4, false>, pixel<4, true>,
};

int layout_index(int bpp, bool has_alpha) { return (bpp - 1) * 2 + (has_alpha ? 1 : 0); }

}  // namespace

SmoothRowFn select_smooth_row(int bpp, bool has_alpha) {
#ifdef EDGE_SMOOTH_AVX2
  if (__builtin_cpu_supports("avx2")) return kWideRowFns[layout_index(bpp, has_alpha)];
#endif
  return kRowFns[layout_index(bpp, has_alpha)];
}

void smooth_pixel(const std::uint8_t *above, const std::uint8_t *current, const std::uint8_t *below,
                  int x, int bpp, bool has_alpha, std::uint8_t *out) {
  kPixelFns[layout_index(bpp, has_alpha)](above, current, below, x, out);
}

std::size_t padded_row_bytes(int width, int bpp) {
  return (static_cast<std::size_t>(width) + 2) * static_cast<std::size_t>(bpp) + kRowSlack;
}

int edge_source(int i, int size, EdgeMode mode) {
  if (i >= 0 && i < size) return i;
  if (mode == EdgeMode::kRepeat) return i < 0 ? 0 : size - 1;
  const int r = i % size;
  return r < 0 ? r + size : r;
}
