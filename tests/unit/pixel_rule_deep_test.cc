// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of blenvex's pixel rule in channel types deeper than 8 bits:
// hand-worked neighbourhoods whose sums overflow narrow accumulators or
// round at a half, whole-pixel bitwise comparison, and every type and layout
// against the typed plain reference rule on random rows drawn from small
// palettes (with wide-ranging float values, so that a sum taken in float
// or in another order shows).
#include "edge_smooth/core/pixel_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/plain_rule_typed.h"
#include "tests/unit/pixel_rule_types.h"

namespace {

// Three padded rows of `width` pixels (pads included in `pixels`, width + 2
// of them a row) laid out as the driver lays them out.
template <typename T>
struct Rows {
  int channels = 1;
  std::vector<std::vector<std::uint8_t>> bytes;
  Rows(const std::vector<std::vector<T>> &rows, int width, int n) : channels(n) {
    for (const auto &r : rows) {
      std::vector<std::uint8_t> b(padded_row_bytes(width, n * int(sizeof(T))), 0x5A);
      std::memcpy(b.data(), r.data(), r.size() * sizeof(T));
      bytes.push_back(b);
    }
  }
};

// One neighbourhood (9 pixels of n channels) through the row function.
template <typename T>
std::vector<T> run_one(const std::vector<T> (&g)[9], int n, bool alpha) {
  std::vector<std::vector<T>> rows(3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      rows[r].insert(rows[r].end(), g[r * 3 + c].begin(), g[r * 3 + c].end());
  Rows<T> in(rows, 1, n);
  std::vector<T> out(n + 1, T(77));  // one guard value past the pixel
  select_smooth_row_for(kType<T>, n, alpha)(in.bytes[0].data(), in.bytes[1].data(),
                                            in.bytes[2].data(), 0, 1,
                                            reinterpret_cast<std::uint8_t *>(out.data()));
  EXPECT_EQ(out[n], T(77)) << "written past the pixel";
  out.resize(n);
  return out;
}

// The inner corner of a stair step (only E0 takes D's colour) and its
// exact-half variant, for 1 and 4 channels, with sums computed by hand.
TEST(DeepPixelRule, HandWorkedSums) {
  constexpr std::uint16_t k16 = 65535;
  constexpr std::uint32_t k32 = 4294967295u;
  auto corner = [](auto dark, auto light) {
    using T = decltype(dark);
    std::vector<T> D{dark}, L{light};
    return std::vector<std::vector<T>>{D, D, L, D, L, L, L, L, L};
  };
  struct {
    const char *what;
    std::vector<std::vector<std::uint16_t>> g;
    std::uint16_t expect;
  } c16[] = {
      // (35 * 65535 + 19) / 38 = 60361.6
      {"u16 inner corner", corner(std::uint16_t{0}, k16), 60361},
      // 3 * 19 + 19 = 76 = 2 * 38: the half rounds up.
      {"u16 half rounds up", {{19}, {19}, {0}, {19}, {0}, {0}, {0}, {0}, {0}}, 2},
  };
  for (auto &c : c16) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint16_t> g[9];
    for (int k = 0; k < 9; ++k) g[k] = c.g[k];
    EXPECT_EQ(run_one(g, 1, false)[0], c.expect);
  }
  {
    // 35 * (2^32 - 1) overflows 32 bits: (150323855325 + 19) / 38.
    std::vector<std::uint32_t> g[9];
    auto v = corner(std::uint32_t{0}, k32);
    for (int k = 0; k < 9; ++k) g[k] = v[k];
    EXPECT_EQ(run_one(g, 1, false)[0], 3955890930u);
    // The mirror: (3 * (2^32 - 1) + 19) / 38 = 339076365.6.
    auto w = corner(k32, std::uint32_t{0});
    for (int k = 0; k < 9; ++k) g[k] = w[k];
    EXPECT_EQ(run_one(g, 1, false)[0], 339076365u);
  }
  {
    // 35 / 38 of 1.0, rounded once from double.
    std::vector<float> g[9];
    auto v = corner(0.0f, 1.0f);
    for (int k = 0; k < 9; ++k) g[k] = v[k];
    EXPECT_EQ(run_one(g, 1, false)[0], static_cast<float>(35.0 / 38.0));
    std::vector<double> h[9];
    auto w = corner(0.0, 1.0);
    for (int k = 0; k < 9; ++k) h[k] = w[k];
    EXPECT_EQ(run_one(h, 1, false)[0], 35.0 / 38.0);
  }
}

// Whole pixels, bitwise: RGBA floats differing only in alpha, or only as
// +0 and -0, are different pixels; alpha -0 is transparent (value 0).
TEST(DeepPixelRule, WholePixelsBitwise) {
  const std::vector<float> W{1, 1, 1, 1};
  // Stair-step corner where D differs from B only in the alpha channel: the
  // rule sees D != B, so E0 keeps E and the pixel stays white.
  {
    const std::vector<float> B{0, 0, 0, 0.75f}, D{0, 0, 0, 0.5f};
    std::vector<float> g[9] = {B, B, W, D, W, W, W, W, W};
    EXPECT_EQ(run_one(g, 4, true), W);
  }
  {
    const std::vector<float> B{0, 0, 0, 1}, D{-0.0f, 0, 0, 1};
    std::vector<float> g[9] = {B, B, W, D, W, W, W, W, W};
    EXPECT_EQ(run_one(g, 4, true), W) << "-0 compared equal to +0";
  }
  {
    // A transparent centre with alpha -0 is copied bit for bit.
    const std::vector<float> K{0, 0, 0, 1}, E{0.25f, 0.5f, 0.75f, -0.0f};
    std::vector<float> g[9] = {K, K, W, K, E, W, W, W, W};
    const std::vector<float> out = run_one(g, 4, true);
    EXPECT_EQ(std::memcmp(out.data(), E.data(), sizeof(float) * 4), 0);
  }
}

TEST(DeepPixelRule, Layouts) {
  for (ChannelType t : {ChannelType::kU8, ChannelType::kU16, ChannelType::kU32, ChannelType::kFloat,
                        ChannelType::kDouble}) {
    EXPECT_EQ(select_smooth_row_for(t, 0, false), nullptr);
    EXPECT_EQ(select_smooth_row_for(t, 5, true), nullptr);
    for (int n = 1; n <= 4; ++n) EXPECT_NE(select_smooth_row_for(t, n, n % 2 == 0), nullptr);
  }
  // 8-bit pixels take the SIMD row functions.
  EXPECT_EQ(select_smooth_row_for(ChannelType::kU8, 4, true), select_smooth_row(4, true));
  EXPECT_EQ(select_smooth_row_for(ChannelType::kU8, 1, false), select_smooth_row(1, false));
}

// ---- against the typed plain rule ----------------------------------------------

template <typename T>
void against_plain(const char *type_name) {
  std::mt19937 rng(5150);
  for (int n = 1; n <= 4; ++n)
    for (bool alpha : {false, true}) {
      SCOPED_TRACE(std::string(type_name) + " " + std::to_string(n) + " channels" +
                   (alpha ? " with alpha" : ""));
      int failures = 0;
      for (int trial = 0; trial < 300 && failures < 3; ++trial) {
        // A palette of 2 or 3 colours, later ones often the one before with
        // one channel changed; with alpha, alpha 0 often.
        std::vector<std::vector<T>> palette;
        const int colours = 2 + trial % 2;
        for (int k = 0; k < colours; ++k) {
          std::vector<T> c(n);
          if (k > 0 && rng() % 3 == 0) {
            c = palette.back();
            c[rng() % n] = random_value<T>(rng);
          } else {
            for (T &v : c) v = random_value<T>(rng);
          }
          if (alpha && rng() % 3 == 0) c[n - 1] = T(0);
          palette.push_back(c);
        }
        const int width = 1 + static_cast<int>(rng() % 40),
                  height = 1 + static_cast<int>(rng() % 6);
        std::vector<T> image;
        for (int p = 0; p < width * height; ++p) {
          const auto &c = palette[rng() % palette.size()];
          image.insert(image.end(), c.begin(), c.end());
        }
        const int x1 = static_cast<int>(rng() % width),
                  x2 = x1 + 1 + static_cast<int>(rng() % (width - x1));
        const std::vector<T> want =
            plain_typed::smooth_image<T>(image, width, height, n, alpha, x1, 0, x2, height);

        // The driver's way: padded rows, clamped above and below.
        std::vector<std::vector<T>> padded;
        for (int y = 0; y < height; ++y) {
          std::vector<T> r(image.begin() + std::size_t(y) * width * n,
                           image.begin() + std::size_t(y + 1) * width * n);
          const std::vector<T> first(r.begin(), r.begin() + n), last(r.end() - n, r.end());
          r.insert(r.begin(), first.begin(), first.end());
          r.insert(r.end(), last.begin(), last.end());
          padded.push_back(r);
        }
        Rows<T> rows(padded, width, n);
        std::vector<T> got = image;
        const SmoothRowFn fn = select_smooth_row_for(kType<T>, n, alpha);
        for (int y = 0; y < height; ++y)
          fn(rows.bytes[y > 0 ? y - 1 : 0].data(), rows.bytes[y].data(),
             rows.bytes[y + 1 < height ? y + 1 : height - 1].data(), x1, x2,
             reinterpret_cast<std::uint8_t *>(got.data() + (std::size_t(y) * width + x1) * n));
        if (std::memcmp(got.data(), want.data(), got.size() * sizeof(T)) != 0) {
          ++failures;
          ADD_FAILURE() << width << "x" << height << " bounds " << x1 << ".." << x2
                        << " differs from the plain rule";
        }
      }
    }
}

TEST(DeepPixelRuleAgainstPlain, U16) { against_plain<std::uint16_t>("u16"); }
TEST(DeepPixelRuleAgainstPlain, U32) { against_plain<std::uint32_t>("u32"); }
TEST(DeepPixelRuleAgainstPlain, Float) { against_plain<float>("float"); }
TEST(DeepPixelRuleAgainstPlain, Double) { against_plain<double>("double"); }
// The plain rule also covers 8 bits: the SIMD path agrees with it there.
TEST(DeepPixelRuleAgainstPlain, U8) { against_plain<std::uint8_t>("u8"); }

}  // namespace
