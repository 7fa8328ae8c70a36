// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of metrivex's colour tolerance: CIEDE2000 against the 34
// published pairs of Sharma, Wu and Dalal (tests/unit/data), sRGB to CIELAB
// at black, white, greys and the primaries against values worked out here
// from the definitions, and the nearest-colour rule of the row functions
// (8-bit RGB, RGBA and grey, 16-bit, float; with masks) against a plain
// loop over the legend colours; tolerance 0 against the exact match.
#include "area_measure/core/colour_rule.h"
#include "area_measure/core/regions.h"
#include "tests/support/nearest_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- CIEDE2000 -----------------------------------------------------------------

struct Pair {
  int number;
  Lab x, y;
  double de;
};

std::vector<Pair> sharma_pairs() {
  std::ifstream in(CIEDE2000_PAIRS);
  EXPECT_TRUE(in) << "cannot read " << CIEDE2000_PAIRS;
  std::vector<Pair> pairs;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == 'L') continue;
    std::istringstream fields(line);
    Pair p;
    char comma;
    fields >> p.x.l >> comma >> p.x.a >> comma >> p.x.b >> comma >> p.y.l >> comma >> p.y.a >>
        comma >> p.y.b >> comma >> p.de;
    EXPECT_FALSE(fields.fail()) << line;
    p.number = static_cast<int>(pairs.size()) + 1;
    pairs.push_back(p);
  }
  return pairs;
}

TEST(Ciede2000, ThePublishedPairsToFourDecimals) {
  const std::vector<Pair> pairs = sharma_pairs();
  ASSERT_EQ(pairs.size(), 34u);
  for (const Pair &p : pairs) {
    SCOPED_TRACE("pair " + std::to_string(p.number));
    // Rounded to four decimals, as the table gives it.
    EXPECT_NEAR(ciede2000(p.x, p.y), p.de, 0.00005);
    // The formula is symmetric.
    EXPECT_NEAR(ciede2000(p.y, p.x), p.de, 0.00005);
  }
}

// Pairs 9 to 15 of the table: hues 180 degrees apart or nearly, where the
// mean hue must be taken the short way round. A wrong choice there moves
// the difference by far more than the rounding; these are the pairs'
// figures, checked with a margin that the wrong mean does not meet.
TEST(Ciede2000, HuesHalfACircleApart) {
  const std::vector<Pair> pairs = sharma_pairs();
  ASSERT_GE(pairs.size(), 15u);
  for (int n = 9; n <= 15; ++n) {
    const Pair &p = pairs[static_cast<std::size_t>(n - 1)];
    SCOPED_TRACE("pair " + std::to_string(n));
    EXPECT_NEAR(ciede2000(p.x, p.y), p.de, 0.00005);
  }
  // Pairs 10 and 11 differ only in b2 = 0.0010 and 0.0011, which puts the
  // two hues on either side of exactly 180 degrees apart.
  EXPECT_NEAR(pairs[9].de, 7.1792, 0);
  EXPECT_NEAR(pairs[10].de, 7.2195, 0);
}

TEST(Ciede2000, ZeroForOneColourAndGreysByLightnessAlone) {
  const Lab cases[] = {{50, 0, 0}, {0, 0, 0}, {100, 0, 0}, {53.2, 80.1, 67.2}, {30, -20, -40}};
  for (const Lab &c : cases) EXPECT_EQ(ciede2000(c, c), 0.0);
  // Two greys: only the lightness term is left, dL / S_L with
  // S_L = 1 + 0.015 (L - 50)^2 / sqrt(20 + (L - 50)^2) at the mean L.
  const Lab g1{40, 0, 0}, g2{60, 0, 0};
  EXPECT_NEAR(ciede2000(g1, g2), 20.0, 1e-12);  // mean 50: S_L = 1
  const Lab g3{70, 0, 0}, g4{90, 0, 0};
  const double sl = 1 + 0.015 * 900 / std::sqrt(920.0);
  EXPECT_NEAR(ciede2000(g3, g4), 20.0 / sl, 1e-12);
}

// The bound the rule skips colours by is never above the difference: on the
// published pairs, and on random pairs from greys to the most saturated,
// near and far, blue hues (where the rotation term acts) included.
TEST(Ciede2000, TheFloorIsNeverAboveTheDifference) {
  for (const Pair &p : sharma_pairs()) {
    EXPECT_LE(ciede2000_floor(p.x, p.y), ciede2000(p.x, p.y)) << "pair " << p.number;
    EXPECT_GT(ciede2000_floor(p.x, p.y), 0.1 * ciede2000(p.x, p.y)) << "pair " << p.number;
  }
  std::mt19937 rng(2000);
  std::uniform_real_distribution<double> l(0, 100), ab(-128, 128), near(-3, 3);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int i = 0; i < 200000; ++i) {
    Lab x{l(rng), ab(rng), ab(rng)};
    if (kind(rng) == 0) x.a = x.b = 0;
    Lab y = kind(rng) == 0 ? Lab{x.l + near(rng), x.a + near(rng), x.b + near(rng)}
                           : Lab{l(rng), ab(rng), ab(rng)};
    if (kind(rng) == 0) y.a = y.b = 0;
    const double d = ciede2000(x, y), f = ciede2000_floor(x, y);
    ASSERT_LE(f, d) << x.l << "," << x.a << "," << x.b << " to " << y.l << "," << y.a << "," << y.b;
    ASSERT_GE(f, 0);
  }
}

// ---- sRGB to CIELAB ------------------------------------------------------------

// The definitions, written out again: the transfer curve, the matrix's
// column for a primary, and CIELAB's f.
double f_lab(double t) {
  return t > std::pow(6.0 / 29, 3) ? std::cbrt(t) : t / (3 * std::pow(6.0 / 29, 2)) + 4.0 / 29;
}
Lab lab_of_xyz(double x, double y, double z) {
  const double fx = f_lab(x / 0.9505), fy = f_lab(y / 1.0), fz = f_lab(z / 1.0890);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

void expect_lab(const Lab &got, const Lab &want, double margin) {
  EXPECT_NEAR(got.l, want.l, margin);
  EXPECT_NEAR(got.a, want.a, margin);
  EXPECT_NEAR(got.b, want.b, margin);
}

TEST(SrgbToLab, BlackWhiteAndThePrimaries) {
  {
    SCOPED_TRACE("black");
    expect_lab(lab_from_srgb(0, 0, 0), {0, 0, 0}, 1e-12);
  }
  {
    SCOPED_TRACE("white");
    expect_lab(lab_from_srgb(1, 1, 1), {100, 0, 0}, 1e-12);
  }
  struct Primary {
    const char *what;
    double r, g, b;
    double x, y, z;  // the matrix's column
    Lab published;   // the usual figures, from a white of 0.95047, 1, 1.08883
  } const primaries[] = {
      {"red", 1, 0, 0, 0.4124, 0.2126, 0.0193, {53.24, 80.09, 67.20}},
      {"green", 0, 1, 0, 0.3576, 0.7152, 0.1192, {87.73, -86.18, 83.18}},
      {"blue", 0, 0, 1, 0.1805, 0.0722, 0.9505, {32.30, 79.19, -107.86}},
      {"cyan", 0, 1, 1, 0.3576 + 0.1805, 0.7152 + 0.0722, 0.1192 + 0.9505, {91.11, -48.09, -14.13}},
      {"magenta",
       1,
       0,
       1,
       0.4124 + 0.1805,
       0.2126 + 0.0722,
       0.0193 + 0.9505,
       {60.32, 98.23, -60.82}},
      {"yellow",
       1,
       1,
       0,
       0.4124 + 0.3576,
       0.2126 + 0.7152,
       0.0193 + 0.1192,
       {97.14, -21.55, 94.48}},
  };
  for (const Primary &p : primaries) {
    SCOPED_TRACE(p.what);
    const Lab got = lab_from_srgb(p.r, p.g, p.b);
    expect_lab(got, lab_of_xyz(p.x, p.y, p.z), 1e-9);
    // Within a few hundredths of the figures for the slightly different
    // white most tables use.
    expect_lab(got, p.published, 0.05);
  }
}

TEST(SrgbToLab, TheTransferCurve) {
  // The straight segment up to 0.04045, the power above.
  EXPECT_DOUBLE_EQ(srgb_to_linear(0.04), 0.04 / 12.92);
  EXPECT_DOUBLE_EQ(srgb_to_linear(0.5), std::pow(0.555 / 1.055, 2.4));
  EXPECT_NEAR(srgb_to_linear(0.5), 0.21404, 0.00001);
  EXPECT_DOUBLE_EQ(srgb_to_linear(1), 1.0);
  EXPECT_DOUBLE_EQ(srgb_to_linear(0), 0.0);
  // The two pieces meet at 0.04045 within the curve's rounding.
  EXPECT_NEAR(srgb_to_linear(0.04045), std::pow(0.09545 / 1.055, 2.4), 1e-7);
}

TEST(SrgbToLab, EveryGreyHasNoColour) {
  double last = -1;
  for (int v = 0; v < 256; ++v) {
    SCOPED_TRACE("grey " + std::to_string(v));
    const Lab g = lab_from_srgb(v / 255.0, v / 255.0, v / 255.0);
    EXPECT_EQ(g.a, 0.0);
    EXPECT_EQ(g.b, 0.0);
    // L from Y alone, the linear part of f below (6/29)^3.
    const double y = srgb_to_linear(v / 255.0);
    EXPECT_NEAR(g.l, 116 * f_lab(y) - 16, 1e-9);
    EXPECT_GT(g.l, last);
    last = g.l;
  }
  for (int v = 0; v <= 65535; v += 257) {
    const Lab g = lab_from_srgb(v / 65535.0, v / 65535.0, v / 65535.0);
    ASSERT_EQ(g.a, 0.0);
    ASSERT_EQ(g.b, 0.0);
  }
}

// ---- the rule ------------------------------------------------------------------

using Rgb8 = std::array<std::uint8_t, 3>;

std::vector<Lab> legend_lab(const std::vector<Rgb8> &legend) {
  std::vector<Lab> out;
  for (const Rgb8 &c : legend)
    out.push_back(lab_from_srgb(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0));
  return out;
}

ColourRule rule_of(const std::vector<Rgb8> &legend, double t) {
  ColourRule rule;
  std::vector<std::uint8_t> bytes;
  for (const Rgb8 &c : legend) bytes.insert(bytes.end(), c.begin(), c.end());
  EXPECT_TRUE(colour_rule_start8(rule, bytes.data(), static_cast<int>(legend.size()), t));
  return rule;
}

TEST(ColourRule, RefusesWhatIsNoRule) {
  ColourRule rule;
  const double one[3] = {1, 0, 0};
  const double nan[3] = {1, std::nan(""), 0};
  EXPECT_FALSE(colour_rule_start(rule, one, 0, 1));
  EXPECT_FALSE(colour_rule_start(rule, one, 1, -0.5));
  EXPECT_FALSE(colour_rule_start(rule, one, 1, std::nan("")));
  EXPECT_FALSE(colour_rule_start(rule, one, 1, INFINITY));
  EXPECT_FALSE(colour_rule_start(rule, nan, 1, 1));
  std::vector<std::uint8_t> many(3 * (kRuleMaxColours + 1), 7);
  EXPECT_FALSE(colour_rule_start8(rule, many.data(), kRuleMaxColours + 1, 1));
  EXPECT_TRUE(colour_rule_start8(rule, many.data(), kRuleMaxColours, 1));
  // A refused start leaves a rule that classes nothing.
  EXPECT_FALSE(colour_rule_start(rule, one, 1, -1));
  std::uint32_t c = 9;
  const std::uint8_t red[3] = {255, 0, 0};
  EXPECT_EQ(colour_rule_classify_row8(rule, red, nullptr, 1, 3, 3, &c, nullptr), 0);
  EXPECT_EQ(c, 0u);
}

TEST(ColourRule, APixelExactlyAtTheToleranceCounts) {
  const Rgb8 legend = {200, 30, 40};
  const Rgb8 pixels[] = {{210, 35, 44}, {180, 30, 40}, {200, 30, 80}, {128, 128, 128}, {0, 0, 0}};
  for (const Rgb8 &p : pixels) {
    SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]));
    const double d =
        ciede2000(legend_lab({legend})[0], lab_from_srgb(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0));
    ASSERT_GT(d, 0);
    ColourRule at = rule_of({legend}, d);
    EXPECT_EQ(colour_rule_class8(at, p[0], p[1], p[2]), 1u);
    ColourRule below = rule_of({legend}, std::nextafter(d, 0.0));
    EXPECT_EQ(colour_rule_class8(below, p[0], p[1], p[2]), 0u);
  }
}

TEST(ColourRule, NearestWinsAndTiesGoToTheFirstGiven) {
  struct Case {
    const char *what;
    std::vector<Rgb8> legend;
    double t;
    Rgb8 pixel;
    std::uint32_t want;
  } const cases[] = {
      // A colour listed twice: the first of the two.
      {"the same colour twice", {{255, 0, 0}, {255, 0, 0}}, 10, {250, 5, 5}, 1},
      {"twice after another", {{0, 0, 255}, {255, 0, 0}, {255, 0, 0}}, 10, {250, 5, 5}, 2},
      // The pixel itself, given later: it is nearer (0) than the first.
      {"an exact colour beats a near one given first",
       {{250, 5, 5}, {255, 0, 0}},
       50,
       {255, 0, 0},
       2},
      {"the nearer of two", {{255, 0, 0}, {200, 0, 0}}, 50, {250, 0, 0}, 1},
      {"the nearer of two, other order", {{200, 0, 0}, {255, 0, 0}}, 50, {250, 0, 0}, 2},
      {"near neither", {{255, 0, 0}, {0, 0, 255}}, 5, {0, 255, 0}, 0},
      {"paper white beside a mid grey", {{128, 128, 128}, {255, 255, 255}}, 3, {254, 254, 254}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ColourRule rule = rule_of(c.legend, c.t);
    EXPECT_EQ(colour_rule_class8(rule, c.pixel[0], c.pixel[1], c.pixel[2]), c.want);
    EXPECT_EQ(
        plain_nearest(legend_lab(c.legend), c.t,
                      lab_from_srgb(c.pixel[0] / 255.0, c.pixel[1] / 255.0, c.pixel[2] / 255.0)),
        c.want);
  }
}

// Random rows of colours near a legend of five, in every 8-bit layout,
// through the row function twice (the second time from the rule's memory),
// against the plain rule pixel by pixel.
TEST(ColourRule, Rows8EqualThePlainRule) {
  const std::vector<Rgb8> legend = {
      {230, 30, 40}, {40, 90, 200}, {60, 160, 70}, {240, 220, 60}, {128, 128, 128}};
  const std::vector<Lab> lab = legend_lab(legend);
  std::mt19937 rng(18);
  std::uniform_int_distribution<int> noise(-25, 25), pick(0, 5), byte(0, 255);
  for (const double t : {0.5, 3.0, 10.0, 25.0}) {
    for (const int pixel_bytes : {1, 2, 3, 4}) {
      const int colour_bytes = pixel_bytes >= 3 ? 3 : 1;
      SCOPED_TRACE("T " + std::to_string(t) + ", " + std::to_string(pixel_bytes) + " bytes");
      ColourRule rule = rule_of(legend, t);
      const int width = 3000;
      std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * pixel_bytes), mask(width);
      for (int j = 0; j < width; ++j) {
        const int k = pick(rng);
        std::uint8_t *p = &row[static_cast<std::size_t>(j) * pixel_bytes];
        for (int ch = 0; ch < pixel_bytes; ++ch) {
          const int base = ch < 3 && k < 5 ? legend[k][ch] : byte(rng);
          p[ch] = static_cast<std::uint8_t>(std::clamp(base + noise(rng), 0, 255));
        }
        mask[j] = j % 7 == 0 ? 0 : static_cast<std::uint8_t>(1 + j % 3);
      }
      for (int pass = 0; pass < 2; ++pass) {
        for (const bool masked : {false, true}) {
          std::vector<std::uint32_t> classes(width, 99);
          std::vector<std::int64_t> counts(legend.size(), 0);
          const std::int64_t any =
              colour_rule_classify_row8(rule, row.data(), masked ? mask.data() : nullptr, width,
                                        pixel_bytes, colour_bytes, classes.data(), counts.data());
          std::vector<std::int64_t> want_counts(legend.size(), 0);
          std::int64_t want_any = 0;
          for (int j = 0; j < width; ++j) {
            const std::uint8_t *p = &row[static_cast<std::size_t>(j) * pixel_bytes];
            const double r = p[0] / 255.0, g = (colour_bytes == 3 ? p[1] : p[0]) / 255.0,
                         b = (colour_bytes == 3 ? p[2] : p[0]) / 255.0;
            const std::uint32_t want =
                masked && mask[j] == 0 ? 0 : plain_nearest(lab, t, lab_from_srgb(r, g, b));
            ASSERT_EQ(classes[j], want)
                << "pixel " << j << " pass " << pass << (masked ? " masked" : "");
            if (want != 0) {
              ++want_counts[want - 1];
              ++want_any;
            }
          }
          EXPECT_EQ(counts, want_counts);
          EXPECT_EQ(any, want_any);
        }
      }
      if (t == 10.0 && pixel_bytes >= 3) {
        // The test only means something if the rows hold every class.
        std::vector<std::uint32_t> classes(width);
        std::vector<std::int64_t> counts(legend.size(), 0);
        colour_rule_classify_row8(rule, row.data(), nullptr, width, pixel_bytes, 3, classes.data(),
                                  counts.data());
        for (std::int64_t n : counts) EXPECT_GT(n, 0);
      }
    }
  }
}

// Tolerance 0 is the exact match of the colour's bytes (whatever alpha),
// the first listed on a repeat, as classify_row_colours does it.
TEST(ColourRule, ToleranceZeroIsTheExactMatch) {
  const std::vector<Rgb8> legend = {{230, 30, 40}, {40, 90, 200}, {230, 30, 40}, {230, 30, 41}};
  std::vector<std::uint8_t> bytes;
  for (const Rgb8 &c : legend) bytes.insert(bytes.end(), c.begin(), c.end());
  ColourRule rule = rule_of(legend, 0);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> pick(0, 5), byte(0, 255), nudge(-1, 1);
  for (const int pixel_bytes : {3, 4}) {
    const int width = 4000;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * pixel_bytes);
    for (int j = 0; j < width; ++j) {
      const int k = pick(rng);
      for (int ch = 0; ch < pixel_bytes; ++ch)
        row[static_cast<std::size_t>(j) * pixel_bytes + ch] =
            ch < 3 && k < 4 ? static_cast<std::uint8_t>(
                                  std::clamp(legend[k][ch] + (k == 3 ? nudge(rng) : 0), 0, 255))
                            : static_cast<std::uint8_t>(byte(rng));
    }
    std::vector<std::uint32_t> got(width), want(width);
    std::vector<std::int64_t> got_n(4, 0), want_n(4, 0);
    colour_rule_classify_row8(rule, row.data(), nullptr, width, pixel_bytes, 3, got.data(),
                              got_n.data());
    classify_row_colours(row.data(), width, pixel_bytes, 3, bytes.data(), 4, want.data(),
                         want_n.data());
    EXPECT_EQ(got, want) << pixel_bytes << " bytes";
    EXPECT_EQ(got_n, want_n);
    EXPECT_EQ(got_n[2], 0);  // the repeat gets nothing
  }
  // 16 bits: v counts when it is exactly the colour's v * 257.
  ColourRule red = rule_of({{255, 0, 0}}, 0);
  const std::uint16_t px[] = {65535, 0, 0, 65534, 0, 0, 65535, 1, 0, 65535, 0, 0};
  std::uint32_t c[4];
  EXPECT_EQ(colour_rule_classify_row16(red, px, nullptr, 4, 3, 3, c, nullptr), 2);
  EXPECT_EQ(c[0], 1u);
  EXPECT_EQ(c[1], 0u);
  EXPECT_EQ(c[2], 0u);
  EXPECT_EQ(c[3], 1u);
}

// 16-bit and float rows: each pixel's sRGB value through the plain rule,
// and an 8-bit colour given as 16 bits (v * 257) or as float (v / 255)
// gets what the 8-bit row gives it.
TEST(ColourRule, HighPrecisionRowsEqualThePlainRule) {
  const std::vector<Rgb8> legend = {{230, 30, 40}, {40, 90, 200}, {128, 128, 128}};
  const std::vector<Lab> lab = legend_lab(legend);
  const double t = 8;
  ColourRule rule = rule_of(legend, t), rule8 = rule_of(legend, t);
  std::mt19937 rng(16);
  std::uniform_int_distribution<int> noise(-20 * 257, 20 * 257), pick(0, 3);
  const int width = 3000;
  for (const int samples : {1, 3, 4}) {
    SCOPED_TRACE(std::to_string(samples) + " samples");
    const int colour = samples >= 3 ? 3 : 1;
    std::vector<std::uint16_t> row16(static_cast<std::size_t>(width) * samples);
    for (int j = 0; j < width; ++j) {
      const int k = pick(rng);
      for (int ch = 0; ch < samples; ++ch) {
        const int base = k < 3 && ch < 3 ? legend[k][ch] * 257 : 30000;
        // Every tenth pixel an exact 8-bit colour, the rest anything near.
        row16[static_cast<std::size_t>(j) * samples + ch] = static_cast<std::uint16_t>(
            j % 10 == 0 ? base / 257 * 257 : std::clamp(base + noise(rng), 0, 65535));
      }
    }
    std::vector<float> rowf(row16.size());
    for (std::size_t i = 0; i < rowf.size(); ++i) rowf[i] = static_cast<float>(row16[i] / 65535.0);
    std::vector<std::uint32_t> c16(width), cf(width);
    colour_rule_classify_row16(rule, row16.data(), nullptr, width, samples, colour, c16.data(),
                               nullptr);
    colour_rule_classify_row_float(rule, rowf.data(), nullptr, width, samples, colour, cf.data(),
                                   nullptr);
    for (int j = 0; j < width; ++j) {
      const std::uint16_t *p = &row16[static_cast<std::size_t>(j) * samples];
      const double r = p[0] / 65535.0, g = p[colour == 3 ? 1 : 0] / 65535.0,
                   b = p[colour == 3 ? 2 : 0] / 65535.0;
      ASSERT_EQ(c16[j], plain_nearest(lab, t, lab_from_srgb(r, g, b))) << "16-bit pixel " << j;
      const float *q = &rowf[static_cast<std::size_t>(j) * samples];
      ASSERT_EQ(cf[j],
                plain_nearest(lab, t,
                              lab_from_srgb(q[0], q[colour == 3 ? 1 : 0], q[colour == 3 ? 2 : 0])))
          << "float pixel " << j;
      if (j % 10 == 0) {
        const std::uint32_t c8 =
            colour_rule_class8(rule8, static_cast<std::uint8_t>(p[0] / 257),
                               static_cast<std::uint8_t>(p[colour == 3 ? 1 : 0] / 257),
                               static_cast<std::uint8_t>(p[colour == 3 ? 2 : 0] / 257));
        ASSERT_EQ(c16[j], c8) << "pixel " << j;
        ASSERT_EQ(cf[j], c8) << "pixel " << j;
      }
    }
  }
  // A NaN is no colour's, and a mask leaves out what it does not select.
  const float odd[] = {std::nanf(""), 30 / 255.f, 40 / 255.f, 230 / 255.f, 30 / 255.f, 40 / 255.f};
  const std::uint8_t mask[] = {1, 0};
  std::uint32_t c[2] = {7, 7};
  EXPECT_EQ(colour_rule_classify_row_float(rule, odd, nullptr, 2, 3, 3, c, nullptr), 1);
  EXPECT_EQ(c[0], 0u);
  EXPECT_EQ(c[1], 1u);
  EXPECT_EQ(colour_rule_classify_row_float(rule, odd, mask, 2, 3, 3, c, nullptr), 0);
  EXPECT_EQ(c[1], 0u);
}

TEST(ColourRule, LayoutsItCannotReadClassNothing) {
  ColourRule rule = rule_of({{10, 10, 10}}, 5);
  const std::uint8_t px[8] = {10, 10, 10, 10, 10, 10, 10, 10};
  struct Layout {
    int pixel_bytes, colour_bytes;
  } const layouts[] = {{2, 3}, {4, 2}, {4, 0}, {0, 1}, {4, 4}};
  for (const Layout &l : layouts) {
    std::uint32_t c[2] = {5, 5};
    EXPECT_EQ(
        colour_rule_classify_row8(rule, px, nullptr, 2, l.pixel_bytes, l.colour_bytes, c, nullptr),
        0);
    EXPECT_EQ(c[0], 0u);
    EXPECT_EQ(c[1], 0u);
  }
  std::uint8_t hits[3];
  const std::uint32_t classes[3] = {0, 2, 1};
  EXPECT_EQ(colour_rule_flags(classes, 3, hits), 2);
  EXPECT_EQ(hits[0], 0);
  EXPECT_EQ(hits[1], 1);
  EXPECT_EQ(hits[2], 1);
}

}  // namespace
