// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of metrivex's host-free core: the area conversion with its
// readout text and integer result, the entry parsing, and the per-row count
// of matching pixels against a plain reference loop, and the floating-point
// count that lets a colour lie within a hair of the foreground, and the
// selection values of every type a host keeps.
#include "area_measure/core/area_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

// ---- conversion, unit and readout ------------------------------------------

struct AreaCase {
  const char *what;
  std::int32_t dpi;
  std::int32_t scale;
  std::int64_t count;
  const char *readout;  // null: no text
  const char *unit;
  std::int32_t result;  // the procedure's integer
};

// dpi 254 is 100 dots per centimetre, so 10000 pixels are 1 cm^2 on paper and
// the figures below follow from the scale alone.
const AreaCase kAreaCases[] = {
    {"map 1:10000", 300, 10000, 1000000, "716844.444 m^2", "m", 716844},
    {"drawing 1:1", 300, 1, 1000000, "7168.444 mm^2", "mm", 7168},
    {"map 1:250000", 300, 250000, 1000000, "448.028 km^2", "km", 448},
    {"small area", 600, 50, 4000, "0.018 m^2", "m", 0},
    {"nothing counted", 300, 10000, 0, "0.000 m^2", "m", 0},
    {"1:10 still mm", 254, 10, 10000, "10000.000 mm^2", "mm", 10000},
    {"1:11 already m", 254, 11, 10000, "0.012 m^2", "m", 0},
    {"1:100000 still m", 254, 100000, 10000, "1000000.000 m^2", "m", 1000000},
    {"1:100001 already km", 254, 100001, 10000, "1.000 km^2", "km", 1},
    {"negative scale is mm, positive area", 254, -5, 10000, "2500.000 mm^2", "mm", 2500},
    {"count past 2^31", 254, 1, 3000000000LL, "30000000.000 mm^2", "mm", 30000000},
    {"negative dpi squares away", -254, 1, 10000, "100.000 mm^2", "mm", 100},
    {"dpi 0: no text, no area", 0, 10000, 1000000, nullptr, "m", -1},
    {"dpi 0 and nothing counted", 0, 10000, 0, nullptr, "m", -1},
    {"scale 0: no text, area 0", 300, 0, 1000000, nullptr, "mm", 0},
    {"both 0", 0, 0, 5, nullptr, "mm", -1},
};

TEST(AreaConversion, ReadoutUnitAndResultTable) {
  for (const AreaCase &c : kAreaCases) {
    SCOPED_TRACE(c.what);
    EXPECT_STREQ(area_unit_suffix(c.scale), c.unit);
    const std::optional<std::string> text =
        format_area_readout(AreaSettings{c.dpi, c.scale}, c.count);
    if (c.readout == nullptr) {
      EXPECT_FALSE(text.has_value()) << *text;
    } else {
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, c.readout);
    }
    EXPECT_EQ(area_result(area_in_units(c.dpi, c.scale, c.count)), c.result);
  }
}

TEST(AreaConversion, QuotientsAreRealValued) {
  // 1 cm^2 on paper at 1:250000 is 2.5 km on a side: 6.25 km^2.
  EXPECT_DOUBLE_EQ(area_in_units(254, 250000, 10000), 6.25);
  // 1:15 in metres: 0.15 m on a side.
  EXPECT_DOUBLE_EQ(area_in_units(254, 15, 10000), 0.0225);
}

// Digits before the point in a readout of the shape "<digits>.<3 digits> <unit>^2",
// or -1 when the text has another shape.
int integer_digits(const std::string &text, const std::string &unit) {
  const std::string tail = " " + unit + "^2";
  if (text.size() < tail.size() + 4 ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return -1;
  const std::string number = text.substr(0, text.size() - tail.size());
  const std::size_t point = number.find('.');
  if (point == std::string::npos || point == 0 || number.size() - point != 4) return -1;
  for (std::size_t i = 0; i < number.size(); ++i)
    if (i != point && (number[i] < '0' || number[i] > '9')) return -1;
  return static_cast<int>(point);
}

// A unit asked for: at 254 dpi a pixel is 0.01 cm across, so at 1:10000
// (1 cm is 100 m) it covers 1 m^2, at 1:10 (1 cm is 10 cm) 1 mm^2, and at
// 1:1000000 (1 cm is 10 km) 1 ha.
TEST(AreaUnits, NamesLabelsAndConversions) {
  struct UnitCase {
    const char *name;
    AreaUnit unit;
    const char *label;
    std::int32_t scale;
    std::int64_t count;
    double area;
  } const cases[] = {
      {"m2", AreaUnit::kSquareMetre, "m^2", 10000, 12345, 12345},
      {"mm2", AreaUnit::kSquareMillimetre, "mm^2", 10000, 3, 3e6},
      {"ha", AreaUnit::kHectare, "ha", 10000, 12345, 1.2345},
      {"km2", AreaUnit::kSquareKilometre, "km^2", 10000, 2500000, 2.5},
      {"acre", AreaUnit::kAcre, "acre", 10000, 4046856, 4046856 / 4046.8564224},
      {"m2", AreaUnit::kSquareMetre, "m^2", 10, 100, 1e-4},
      {"mm2", AreaUnit::kSquareMillimetre, "mm^2", 10, 7, 7},
      {"ha", AreaUnit::kHectare, "ha", 1000000, 3, 3},
  };
  for (const UnitCase &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at 1:" + std::to_string(c.scale));
    AreaUnit u = AreaUnit::kByScale;
    ASSERT_TRUE(parse_area_unit(c.name, &u));
    EXPECT_EQ(u, c.unit);
    EXPECT_EQ(area_unit_label(u, c.scale), c.label);
    EXPECT_NEAR(area_in_unit(254, 254, c.scale, c.count, u), c.area, 1e-9 * std::max(1.0, c.area));
  }
  for (const char *bad : std::initializer_list<const char *>{"", "M2", "m^2", "hectare", "acres",
                                                             "km", "ha ", nullptr}) {
    AreaUnit u = AreaUnit::kAcre;
    EXPECT_FALSE(parse_area_unit(bad, &u)) << (bad ? bad : "null");
    EXPECT_EQ(u, AreaUnit::kAcre);
  }
  // By the scale: exactly today's area and the suffix's unit.
  for (const std::int32_t scale : {1, 10, 11, 50000, 100000, 100001, 250000}) {
    EXPECT_EQ(area_unit_label(AreaUnit::kByScale, scale),
              std::string(area_unit_suffix(scale)) + "^2");
    EXPECT_EQ(area_in_unit(150, 300, scale, 98765, AreaUnit::kByScale),
              area_in_units_xy(150, 300, scale, 98765));
  }
}

TEST(AreaConversion, VeryLargeAreaFormatsWhole) {
  // 10^10 cm^2 on paper at 1:10^8 (1 cm is 1 km): 10^16 km^2, 17 digits.
  const std::optional<std::string> text =
      format_area_readout(AreaSettings{254, 100000000}, 100000000000000LL);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(integer_digits(*text, "km"), 17) << *text;
  EXPECT_NEAR(std::strtod(text->c_str(), nullptr), 1e16, 1e16 * 1e-12);
  EXPECT_EQ(area_result(area_in_units(254, 100000000, 100000000000000LL)), -1);

  // The largest inputs there are: 2^63 pixels of 6.4516 cm^2 at 1:(2^31 - 1),
  // about 2.744e28 km^2, still finite and written out whole.
  const std::optional<std::string> widest =
      format_area_readout(AreaSettings{1, kMax32}, std::numeric_limits<std::int64_t>::max());
  ASSERT_TRUE(widest.has_value());
  EXPECT_EQ(integer_digits(*widest, "km"), 29) << *widest;
  const double expected = 9.223372036854775807e18 * 6.4516 * 21474.83647 * 21474.83647;
  EXPECT_NEAR(std::strtod(widest->c_str(), nullptr), expected, expected * 1e-12);
}

struct ResultCase {
  double area;
  std::int32_t result;
};

TEST(AreaConversion, IntegerResultTruncatesOrSaysNone) {
  const ResultCase cases[] = {
      {0.0, 0},
      {0.999, 0},
      {716844.444, 716844},
      {-0.5, 0},
      {2147483647.9, kMax32},
      {2147483648.0, -1},
      {-2147483648.0, kMin32},
      {-2147483649.0, -1},
      {1e300, -1},
      {std::numeric_limits<double>::infinity(), -1},
      {-std::numeric_limits<double>::infinity(), -1},
      {std::numeric_limits<double>::quiet_NaN(), -1},
  };
  for (const ResultCase &c : cases) EXPECT_EQ(area_result(c.area), c.result) << c.area;
}

// ---- entry parsing ---------------------------------------------------------

struct ParseCase {
  const char *text;
  std::int32_t value;
};

const ParseCase kParseCases[] = {
    {"300", 300},
    {"0", 0},
    {"0012", 12},
    {"   42", 42},
    {"\t\n\v\f\r 7", 7},
    {"+15", 15},
    {"-15", -15},
    {"12abc", 12},
    {"12.5", 12},
    {"1 2", 1},
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {"+", 0},
    {"- 5", 0},
    {"+-5", 0},
    {"x12", 0},
    {"2147483647", kMax32},
    {"-2147483648", kMin32},
    // Past the field's limits: held at the limit, never wrapped.
    {"2147483648", kMax32},
    {"-2147483649", kMin32},
    {"9999999999", kMax32},
    {"-9999999999", kMin32},
    {"4294967296", kMax32},
    {"99999999999999999999999999", kMax32},
    {"-99999999999999999999999999", kMin32},
    {"  +9999999999zz", kMax32},
    // 2^64 and 2^64 + 1: a magnitude kept in 64 bits without a cap wraps to
    // 0 and 1 here.
    {"18446744073709551616", kMax32},
    {"-18446744073709551617", kMin32},
};

TEST(EntryParse, ReadsLikeAtolAndSaturates) {
  for (const ParseCase &c : kParseCases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(parse_entry_value(c.text), c.value);
    // Within the field's range it is exactly atol (long is 64-bit here).
    const long a = std::atol(c.text);
    if (a > kMin32 && a < kMax32) {
      EXPECT_EQ(parse_entry_value(c.text), a);
    }
  }
  EXPECT_EQ(parse_entry_value(nullptr), 0);
}

// ---- per-row match count ---------------------------------------------------

// count_row_matches with and without its hits, which must agree: the count
// is the number of pixels marked 1, every other one is marked 0, and
// nothing past the row is written.
std::int64_t matches(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                     const PixelLayout &layout, const std::uint8_t *target) {
  const std::int64_t n = count_row_matches(pixels, mask, width, layout, target);
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  std::vector<std::uint8_t> hits(w + 1, 9);
  EXPECT_EQ(count_row_matches(pixels, mask, width, layout, target, hits.data()), n);
  EXPECT_EQ(std::count(hits.begin(), hits.begin() + w, 1), n);
  EXPECT_EQ(std::count(hits.begin(), hits.begin() + w, 0), static_cast<std::int64_t>(w) - n);
  EXPECT_EQ(hits[w], 9);
  return n;
}

// The rule said plainly: every pixel, its mask byte, then its three colour
// bytes one after the other.
std::int64_t plain_count(const std::vector<std::uint8_t> &pixels,
                         const std::vector<std::uint8_t> *mask, int width, int bpp, std::uint8_t r,
                         std::uint8_t g, std::uint8_t b) {
  std::int64_t n = 0;
  for (int j = 0; j < width; ++j) {
    if (mask != nullptr && (*mask)[j] == 0) continue;
    const std::uint8_t *p = &pixels[static_cast<std::size_t>(j) * bpp];
    if (p[0] != r) continue;
    if (p[1] != g) continue;
    if (p[2] != b) continue;
    ++n;
  }
  return n;
}

TEST(RowCount, EqualsPlainRuleOnRandomRows) {
  std::mt19937 rng(20260);
  const std::uint8_t r = 200, g = 10, b = 77;
  const std::uint8_t rgb[3] = {r, g, b};
  for (int bpp : {3, 4, 5, 8}) {
    for (bool masked : {false, true}) {
      for (int width : {0, 1, 2, 3, 7, 15, 16, 17, 31, 33, 64, 100, 257, 1000}) {
        SCOPED_TRACE("bpp " + std::to_string(bpp) + (masked ? " masked" : "") + " width " +
                     std::to_string(width));
        // Exactly the bytes the row holds, so ASan sees any read past it.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * bpp);
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(width));
        for (int j = 0; j < width; ++j) {
          std::uint8_t *p = &pixels[static_cast<std::size_t>(j) * bpp];
          // Mostly the target or one channel off by one, so both outcomes
          // and every near miss are common.
          p[0] = r;
          p[1] = g;
          p[2] = b;
          for (int k = 3; k < bpp; ++k) p[k] = static_cast<std::uint8_t>(rng());
          const unsigned pick = rng() % 8;
          if (pick < 3) p[pick] = static_cast<std::uint8_t>(p[pick] + (rng() % 2 ? 1 : -1));
          if (pick == 3) p[rng() % 3] = static_cast<std::uint8_t>(rng());
          mask[j] = (rng() % 3 == 0) ? 0 : static_cast<std::uint8_t>(1 + rng() % 255);
        }
        const std::uint8_t *m = masked ? mask.data() : nullptr;
        EXPECT_EQ(matches(pixels.data(), m, width, {bpp, 3, {}}, rgb),
                  plain_count(pixels, masked ? &mask : nullptr, width, bpp, r, g, b));
      }
    }
  }
}

// The target of the tests below.
const std::uint8_t kRgb[3] = {10, 20, 30};

// One-pixel rows against (10, 20, 30), as RGB and as RGBA of any alpha:
// the colour counts under any selection value but 0, a colour one off in
// any channel, or with its channels swapped, under none.
TEST(RowCount, SinglePixelTable) {
  const struct {
    const char *what;
    std::uint8_t colour[3];
    bool counts;
  } colours[] = {
      {"the colour", {10, 20, 30}, true},      {"red one up", {11, 20, 30}, false},
      {"red one down", {9, 20, 30}, false},    {"green one up", {10, 21, 30}, false},
      {"green one down", {10, 19, 30}, false}, {"blue one up", {10, 20, 31}, false},
      {"blue one down", {10, 20, 29}, false},  {"channels swapped", {30, 20, 10}, false},
  };
  for (const auto &c : colours)
    for (int bpp : {3, 4})
      for (std::uint8_t alpha : {0, 255})  // fully transparent counts too
        for (std::uint8_t mask : {255, 128, 1, 0}) {
          SCOPED_TRACE(testing::Message() << c.what << ", " << bpp << " bytes, alpha " << int{alpha}
                                          << ", selected " << int{mask});
          std::vector<std::uint8_t> px(c.colour, c.colour + 3);
          if (bpp == 4) px.push_back(alpha);
          EXPECT_EQ(matches(px.data(), &mask, 1, {bpp, 3, {}}, kRgb), c.counts && mask != 0);
        }
}

TEST(RowCount, FewerThanThreeBytesOrNoWidthCountNothing) {
  const std::uint8_t row[8] = {10, 20, 30, 10, 20, 30, 10, 20};
  EXPECT_EQ(matches(row, nullptr, 2, {3, 3, {}}, kRgb), 2);
  EXPECT_EQ(matches(row, nullptr, 0, {3, 3, {}}, kRgb), 0);
  EXPECT_EQ(matches(row, nullptr, -4, {3, 3, {}}, kRgb), 0);
  EXPECT_EQ(matches(row, nullptr, 4, {2, 3, {}}, kRgb), 0);
  EXPECT_EQ(matches(row, nullptr, 8, {1, 3, {}}, kRgb), 0);
}

TEST(RowCount, WholeRowOfTargetCountsEveryPixel) {
  const std::uint8_t one_two_three[3] = {1, 2, 3}, one_two_four[3] = {1, 2, 4};
  const int width = 4096;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * 4);
  for (int j = 0; j < width; ++j) {
    px[4 * j] = 1;
    px[4 * j + 1] = 2;
    px[4 * j + 2] = 3;
    px[4 * j + 3] = static_cast<std::uint8_t>(j);
  }
  EXPECT_EQ(matches(px.data(), nullptr, width, {4, 3, {}}, one_two_three), width);
  EXPECT_EQ(matches(px.data(), nullptr, width, {4, 3, {}}, one_two_four), 0);
}

// ---- the count in any pixel format --------------------------------------------

// The rule written out plainly: selected when the mask byte is not 0, a
// match when every colour byte equals the target's.
std::int64_t plain_format_count(const std::vector<std::uint8_t> &pixels,
                                const std::vector<std::uint8_t> *mask, int width, int pixel_bytes,
                                int colour_bytes, const std::vector<std::uint8_t> &target) {
  std::int64_t n = 0;
  for (int j = 0; j < width; ++j) {
    if (mask != nullptr && (*mask)[j] == 0) continue;
    bool same = true;
    for (int k = 0; k < colour_bytes; ++k)
      same = same && pixels[static_cast<std::size_t>(j) * pixel_bytes + k] == target[k];
    n += same;
  }
  return n;
}

TEST(FormatRowCount, EqualsPlainRuleInEveryLayout) {
  std::mt19937 rng(7331);
  // (pixel bytes, colour bytes): RGB and RGBA of u8, u16/half, u32/float
  // and double; grey and grey with alpha of u8 and u16; and a layout of
  // 5-byte channels the fast paths do not take.
  const int layouts[][2] = {{3, 3},   {4, 3},   {6, 6}, {8, 6}, {12, 12}, {16, 12}, {24, 24},
                            {32, 24}, {20, 15}, {1, 1}, {2, 1}, {2, 2},   {4, 2}};
  for (const auto &layout : layouts) {
    const int pixel_bytes = layout[0];
    const int colour_bytes = layout[1];
    std::vector<std::uint8_t> target(static_cast<std::size_t>(colour_bytes));
    for (auto &t : target) t = static_cast<std::uint8_t>(rng());
    for (bool masked : {false, true}) {
      for (int width : {0, 1, 2, 17, 64, 333}) {
        SCOPED_TRACE("pixel bytes " + std::to_string(pixel_bytes) + " colour bytes " +
                     std::to_string(colour_bytes) + (masked ? " masked" : "") + " width " +
                     std::to_string(width));
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * pixel_bytes);
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(width));
        for (int j = 0; j < width; ++j) {
          std::uint8_t *p = &pixels[static_cast<std::size_t>(j) * pixel_bytes];
          std::copy(target.begin(), target.end(), p);
          // Alpha bytes anything; about half the pixels get one colour bit
          // flipped, so a match on all but one byte is common.
          for (int k = colour_bytes; k < pixel_bytes; ++k) p[k] = static_cast<std::uint8_t>(rng());
          if (rng() % 2) p[rng() % colour_bytes] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
          mask[j] = rng() % 3 == 0 ? 0 : static_cast<std::uint8_t>(1 + rng() % 255);
        }
        EXPECT_EQ(matches(pixels.data(), masked ? mask.data() : nullptr, width,
                          {pixel_bytes, colour_bytes, {}}, target.data()),
                  plain_format_count(pixels, masked ? &mask : nullptr, width, pixel_bytes,
                                     colour_bytes, target));
      }
    }
  }
}

TEST(FormatRowCount, AlphaIsIgnoredAndShortLayoutsCountNothing) {
  // Two RGBA float pixels of the target colour, alpha 0 and 1.
  const float colour[3] = {0.25f, 0.5f, 1.0f};
  const float row[8] = {0.25f, 0.5f, 1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 1.0f};
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(row);
  const auto *target = reinterpret_cast<const std::uint8_t *>(colour);
  const std::uint8_t one_selected[2] = {0, 1};
  EXPECT_EQ(matches(bytes, nullptr, 2, {16, 12, {}}, target), 2);
  EXPECT_EQ(matches(bytes, one_selected, 2, {16, 12, {}}, target), 1);
  // Less than a whole colour, or a pixel smaller than its colour: nothing.
  EXPECT_EQ(matches(bytes, nullptr, 2, {16, 0, {}}, target), 0);
  EXPECT_EQ(matches(bytes, nullptr, 2, {8, 12, {}}, target), 0);
}

// ---- floating-point colours: near enough counts ------------------------------

// Bytes of one pixel: three colour channels of the given value type, then
// one alpha channel of 0.7 that must not matter.
template <typename T>
std::vector<std::uint8_t> float_pixel(double r, double g, double b) {
  const T v[4] = {static_cast<T>(r), static_cast<T>(g), static_cast<T>(b), static_cast<T>(0.7)};
  std::vector<std::uint8_t> bytes(sizeof v);
  std::memcpy(bytes.data(), v, sizeof v);
  return bytes;
}

// One pixel against the foreground `target`, RGBA and RGB layouts, with and
// without a mask. The differences are what babl was seen to leave between
// two processes (2.4e-7) and what a user can tell apart (one 16-bit step).
TEST(FloatRowCount, NearEnoughTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double tol = kFloatMatchTolerance;
  const double step16 = 1.0 / 65535;
  const struct {
    const char *what;
    FloatSample type;
    double target[3];
    double pixel[3];
    bool counts;
  } cases[] = {
      {"float exact", FloatSample::kFloat, {0.501, 0.2, 0.3}, {0.501, 0.2, 0.3}, true},
      {"float, babl's spread in red",
       FloatSample::kFloat,
       {0.955, 0.2, 0.3},
       {0.955 + 2.4e-7, 0.2, 0.3},
       true},
      {"float, babl's spread below",
       FloatSample::kFloat,
       {0.216, 0.216, 0.216},
       {0.216, 0.216 - 1.1e-7, 0.216},
       true},
      {"float, just inside",
       FloatSample::kFloat,
       {0.5, 0.5, 0.5},
       {0.5, 0.5, 0.5 + 0.9 * tol},
       true},
      {"float, just outside",
       FloatSample::kFloat,
       {0.5, 0.5, 0.5},
       {0.5, 0.5, 0.5 + 1.2 * tol},
       false},
      {"float, one 16-bit step away",
       FloatSample::kFloat,
       {0.5, 0.2, 0.3},
       {0.5, 0.2 + step16, 0.3},
       false},
      {"float, 16-bit step near black",
       FloatSample::kFloat,
       {0.0, 0.0, 0.0},
       {step16, 0.0, 0.0},
       false},
      {"float, 0 and a hair above", FloatSample::kFloat, {0.0, 0.0, 0.0}, {0.0, 1e-7, 0.0}, true},
      {"float, 0 and -0", FloatSample::kFloat, {0.0, 0.0, 0.0}, {-0.0, 0.0, 0.0}, true},
      {"float, bright: relative",
       FloatSample::kFloat,
       {4.0, 1.0, 0.0},
       {4.0 + 3.0 * tol, 1.0, 0.0},
       true},
      {"float, bright: relative bound",
       FloatSample::kFloat,
       {4.0, 1.0, 0.0},
       {4.0 + 5.0 * tol, 1.0, 0.0},
       false},
      {"float NaN pixel", FloatSample::kFloat, {0.5, 0.5, 0.5}, {0.5, nan, 0.5}, false},
      {"float NaN foreground", FloatSample::kFloat, {nan, 0.5, 0.5}, {nan, 0.5, 0.5}, false},
      {"float NaN foreground in blue",
       FloatSample::kFloat,
       {0.5, 0.5, nan},
       {0.5, 0.5, nan},
       false},
      {"float infinity", FloatSample::kFloat, {inf, 0.5, 0.5}, {inf, 0.5, 0.5}, false},
      {"double exact", FloatSample::kDouble, {0.501, 0.2, 0.3}, {0.501, 0.2, 0.3}, true},
      {"double, through-float rounding",
       FloatSample::kDouble,
       {0.955, 0.2, 0.3},
       {0.955 - 2.4e-7, 0.2, 0.3},
       true},
      {"double, just outside",
       FloatSample::kDouble,
       {0.5, 0.5, 0.5},
       {0.5 - 1.1 * tol, 0.5, 0.5},
       false},
      {"double, one 16-bit step away",
       FloatSample::kDouble,
       {0.5, 0.2, 0.3},
       {0.5, 0.2, 0.3 - step16},
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const bool dbl = c.type == FloatSample::kDouble;
    const auto target = dbl ? float_pixel<double>(c.target[0], c.target[1], c.target[2])
                            : float_pixel<float>(c.target[0], c.target[1], c.target[2]);
    const auto pixel = dbl ? float_pixel<double>(c.pixel[0], c.pixel[1], c.pixel[2])
                           : float_pixel<float>(c.pixel[0], c.pixel[1], c.pixel[2]);
    const int sample = dbl ? 8 : 4;
    const std::uint8_t on = 1, off = 0;
    for (int pixel_bytes : {3 * sample, 4 * sample}) {
      EXPECT_EQ(matches(pixel.data(), nullptr, 1, {pixel_bytes, 3 * sample, c.type}, target.data()),
                c.counts ? 1 : 0)
          << pixel_bytes << " bytes a pixel";
      EXPECT_EQ(matches(pixel.data(), &on, 1, {pixel_bytes, 3 * sample, c.type}, target.data()),
                c.counts ? 1 : 0);
      EXPECT_EQ(matches(pixel.data(), &off, 1, {pixel_bytes, 3 * sample, c.type}, target.data()),
                0);
    }
  }
}

// At the very edges of a float channel's interval (the target's value
// within kFloatMatchTolerance of it, or of 1 below 1), to the last bit: the
// float just inside each edge counts, the one just outside does not, in
// each channel, as the rule worked out in double says.
TEST(FloatRowCount, IntervalEdgesToTheLastBit) {
  const float fmax = std::numeric_limits<float>::max();
  const float inf = std::numeric_limits<float>::infinity();
  for (float t : {0.5f, 0.216f, 0.955f, 4.0f, 0.0f, 1e-30f, -3.0f, fmax}) {
    const double slack = kFloatMatchTolerance * std::max(1.0, std::fabs(static_cast<double>(t)));
    const double low = t - slack, high = t + slack;
    // The float nearest each edge, and its neighbours either side.
    std::vector<float> probes;
    for (double edge : {low, high}) {
      const float near = static_cast<float>(std::clamp(edge, -double{fmax}, double{fmax}));
      probes.insert(probes.end(), {std::nextafter(near, -inf), near, std::nextafter(near, inf)});
    }
    for (float v : probes)
      for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(testing::Message()
                     << "target " << t << " value " << v << " channel " << channel);
        float target[3] = {0.25f, 0.25f, 0.25f}, pixel[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        target[channel] = t;
        pixel[channel] = v;
        const bool counts = static_cast<double>(v) >= low && static_cast<double>(v) <= high;
        const auto *p = reinterpret_cast<const std::uint8_t *>(pixel);
        const auto *q = reinterpret_cast<const std::uint8_t *>(target);
        EXPECT_EQ(matches(p, nullptr, 1, {16, 12, FloatSample::kFloat}, q), counts);
        EXPECT_EQ(matches(p, nullptr, 1, {12, 12, FloatSample::kFloat}, q), counts);
      }
  }
}

// Half values as their bits: the tolerance is far below half's own step
// except near 0, where its subnormals are finer than the tolerance.
TEST(FloatRowCount, HalfTable) {
  const struct {
    const char *what;
    std::uint16_t target, pixel;  // the green channel; red and blue equal
    bool counts;
  } cases[] = {
      {"exact 0.5", 0x3800, 0x3800, true},
      {"one step above 0.5", 0x3800, 0x3801, false},
      {"one step below 1/3", 0x3555, 0x3554, false},
      {"two 2.0s", 0x4000, 0x4000, true},
      {"subnormals one step apart (6e-8)", 0x0200, 0x0201, true},
      {"subnormals 32 steps apart (1.9e-6)", 0x0200, 0x0220, false},
      {"0 and -0", 0x0000, 0x8000, true},
      {"smallest normal and 0", 0x0400, 0x0000, false},  // 6.1e-5 apart
      {"NaN", 0x7e00, 0x7e00, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint16_t target[4] = {0x3c00, c.target, 0x3400, 0x0000};
    const std::uint16_t pixel[4] = {0x3c00, c.pixel, 0x3400, 0x3c00};
    EXPECT_EQ(matches(reinterpret_cast<const std::uint8_t *>(pixel), nullptr, 1,
                      {8, 6, FloatSample::kHalf}, reinterpret_cast<const std::uint8_t *>(target)),
              c.counts ? 1 : 0);
  }
}

// A row of float pixels whose every colour channel is off by babl's spread
// in either direction, some unselected: every selected one counts; a
// layout too small for its channels counts nothing.
TEST(FloatRowCount, RowWithSpreadAndMask) {
  const float target[3] = {0.955f, 0.0585f, 0.216f};
  std::vector<float> row;
  std::vector<std::uint8_t> mask;
  for (int j = 0; j < 50; ++j) {
    for (int c = 0; c < 3; ++c)
      row.push_back(std::nextafter(target[c], j % 2 ? 2.0f : -2.0f) + (j % 3 ? 1e-7f : 0.0f));
    row.push_back(static_cast<float>(j));  // alpha: anything
    mask.push_back(j % 5 == 0 ? 0 : 255);
  }
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(row.data());
  const auto *t = reinterpret_cast<const std::uint8_t *>(target);
  EXPECT_EQ(matches(bytes, nullptr, 50, {16, 12, FloatSample::kFloat}, t), 50);
  EXPECT_EQ(matches(bytes, mask.data(), 50, {16, 12, FloatSample::kFloat}, t), 40);
  EXPECT_EQ(matches(bytes, nullptr, 50, {8, 12, FloatSample::kFloat}, t), 0);
  EXPECT_EQ(matches(bytes, nullptr, 0, {16, 12, FloatSample::kFloat}, t), 0);
}

// Values of each type as the host stores them (their bit patterns), and
// whether each selects: any value but the zeros does, however little (a
// partly selected pixel counts in full), a NaN too; -0 does not.
TEST(MaskRow, AnyValueButZeroSelects) {
  const struct {
    MaskValue type;
    std::size_t bytes;
    std::vector<std::pair<std::uint64_t, bool>> values;
  } cases[] = {
      {MaskValue::kU8, 1, {{0, false}, {1, true}, {254, true}, {255, true}}},
      {MaskValue::kU16, 2, {{0, false}, {1, true}, {0x0100, true}, {0x00ff, true}, {0xffff, true}}},
      {MaskValue::kU32, 4, {{0, false}, {1, true}, {0x80000000u, true}, {0xffffffffu, true}}},
      // -0, the smallest subnormal, just below 1, 1
      {MaskValue::kHalf,
       2,
       {{0, false}, {0x8000, false}, {1, true}, {0x3bff, true}, {0x3c00, true}}},
      // +0, -0, the smallest subnormal, 1e-30, NaN, just below 1, 1, -1
      {MaskValue::kFloat,
       4,
       {{0, false},
        {0x80000000u, false},
        {1, true},
        {0x0da24260u, true},
        {0x7fc00000u, true},
        {0x3f7fffffu, true},
        {0x3f800000u, true},
        {0xbf800000u, true}}},
      {MaskValue::kDouble,
       8,
       {{0, false},
        {0x8000000000000000u, false},
        {1, true},
        {0x3fefffffffffffffu, true},
        {0x3ff0000000000000u, true}}},
  };
  for (const auto &c : cases)
    for (const auto &[bits, selects] : c.values) {
      SCOPED_TRACE(testing::Message() << c.bytes << "-byte value 0x" << std::hex << bits);
      // Three values, this one between two of all bits set (selected in
      // every type), one byte past an aligned address, in exactly the bytes
      // the row holds.
      std::vector<std::uint8_t> storage(1 + 3 * c.bytes, 0xff);
      const std::uint8_t u8 = static_cast<std::uint8_t>(bits);
      const std::uint16_t u16 = static_cast<std::uint16_t>(bits);
      const std::uint32_t u32 = static_cast<std::uint32_t>(bits);
      const void *value = c.bytes == 1   ? static_cast<const void *>(&u8)
                          : c.bytes == 2 ? static_cast<const void *>(&u16)
                          : c.bytes == 4 ? static_cast<const void *>(&u32)
                                         : static_cast<const void *>(&bits);
      std::memcpy(storage.data() + 1 + c.bytes, value, c.bytes);
      std::uint8_t selected[3] = {7, 7, 7};
      mask_row_selected(storage.data() + 1, c.type, 3, selected);
      EXPECT_EQ(selected[0], 1);
      EXPECT_EQ(selected[1], selects ? 1 : 0);
      EXPECT_EQ(selected[2], 1);
    }
}

}  // namespace
