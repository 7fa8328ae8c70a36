// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of what the GIMP adapters keep of the tolerance rule: the
// record of the last tolerance and smallest region (bytes written out here
// by hand), the check of a script's values, the dialog's two entries; and
// the dialog's per-pixel keys and the recount from them, against a plain
// reference written here (each pixel's difference compared with the
// tolerance directly, regions by a flood fill).
#include "area_measure/core/colour_rule.h"
#include "area_measure/core/difference_map.h"
#include "area_measure/core/tolerance_settings.h"
#include "tests/support/flood_fill.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// ---- the record ------------------------------------------------------------

// The record of tolerance 2.5 and smallest region 20, byte by byte: version
// 1, then 2.5 as an IEEE double (0x4004000000000000), then 20, each
// little-endian.
const std::uint8_t kRecord25And20[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x40, 20, 0, 0, 0};

TEST(ToleranceRecord, WrittenLittleEndianWhateverTheMachine) {
  std::uint8_t record[kToleranceRecordBytes];
  encode_tolerance_record({2.5, 20}, record);
  EXPECT_EQ(0, std::memcmp(record, kRecord25And20, sizeof record));
}

TEST(ToleranceRecord, ReadsBackWhatItWrote) {
  const ToleranceSettings cases[] = {{0.0, 1},  {2.5, 20},
                                     {0.1, 1},  {100.0, std::numeric_limits<std::int32_t>::max()},
                                     {7.25, 3}, {1e6, 2}};
  for (const ToleranceSettings &c : cases) {
    SCOPED_TRACE(c.tolerance);
    std::uint8_t record[kToleranceRecordBytes];
    encode_tolerance_record(c, record);
    ToleranceSettings read;
    ASSERT_TRUE(decode_tolerance_record(record, sizeof record, &read));
    EXPECT_EQ(read.tolerance, c.tolerance);
    EXPECT_EQ(read.min_region, c.min_region);
  }
}

TEST(ToleranceRecord, AnythingElseLeavesTheSettingsAlone) {
  // The record with byte `at` (and, given, byte at + 1) changed.
  auto with = [](int at, std::uint8_t value, int next = -1) {
    std::vector<std::uint8_t> r(kRecord25And20, kRecord25And20 + 16);
    r[static_cast<std::size_t>(at)] = value;
    if (next >= 0) r[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(next);
    return r;
  };
  struct Case {
    const char *what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> longer(kRecord25And20, kRecord25And20 + 16);
  longer.push_back(0);
  const Case cases[] = {
      {"empty", {}},
      {"one byte short", std::vector<std::uint8_t>(kRecord25And20, kRecord25And20 + 15)},
      {"one byte more", longer},
      {"version 2", with(0, 2)},
      {"version in the high byte", with(3, 1)},
      {"negative tolerance", with(11, 0xc0)},            // -2.5
      {"tolerance not a number", with(10, 0xf8, 0x7f)},  // 0x7ff8...
      {"tolerance infinite", with(10, 0xf0, 0x7f)},      // 0x7ff0...
      {"smallest region 0", with(12, 0)},
      {"smallest region negative", with(15, 0x80)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ToleranceSettings s{4.0, 9};
    EXPECT_FALSE(decode_tolerance_record(c.bytes.data(), c.bytes.size(), &s));
    EXPECT_EQ(s.tolerance, 4.0);
    EXPECT_EQ(s.min_region, 9);
  }
  ToleranceSettings s{4.0, 9};
  EXPECT_FALSE(decode_tolerance_record(nullptr, 16, &s));
}

TEST(ToleranceRecord, ScriptValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double tolerance;
    std::int64_t min_region;
    bool valid;
  } cases[] = {
      {0.0, 1, true},           {0.05, 1, true},  {250.0, 1, true}, {5.0, 2147483647, true},
      {-0.0, 1, true},          {-0.1, 1, false}, {inf, 1, false},  {-inf, 1, false},
      {std::nan(""), 1, false}, {1.0, 0, false},  {1.0, -5, false}, {1.0, 2147483648LL, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.tolerance << " " << c.min_region);
    EXPECT_EQ(tolerance_settings_valid(c.tolerance, c.min_region), c.valid);
  }
}

// ---- the dialog's entries --------------------------------------------------------

TEST(DialogEntries, ToleranceText) {
  const struct {
    const char *text;
    double tolerance;
  } cases[] = {
      {"0", 0.0},
      {"", 0.0},
      {"abc", 0.0},
      {"5", 5.0},
      {"2.5", 2.5},
      {"2,5", 2.5},
      {" 12.3", 12.3},
      {"+7", 7.0},
      {"-3", 0.0},
      {"2.25", 2.3},
      {"2.24", 2.2},
      {"2.249", 2.2},
      {"0.04", 0.0},
      {"0.05", 0.1},
      {"99.96", 100.0},
      {"100", 100.0},
      {"100.0", 100.0},
      {"150", 100.0},
      {"99999999999999999999", 100.0},
      {"12abc", 12.0},
      {"7.", 7.0},
      {".5", 0.5},
      {"1.5.5", 1.5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(parse_tolerance_entry(c.text), c.tolerance);
  }
  EXPECT_EQ(parse_tolerance_entry(nullptr), 0.0);
}

TEST(DialogEntries, SmallestRegionText) {
  const struct {
    const char *text;
    std::int32_t n;
  } cases[] = {
      {"1", 1}, {"20", 20}, {"", 1}, {"0", 1}, {"-4", 1}, {"12px", 12}, {"99999999999", 2147483647},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_min_region_entry(c.text), c.n);
  }
}

TEST(DialogEntries, AStoredToleranceAsTheDialogShowsIt) {
  const struct {
    double stored, shown;
  } cases[] = {{0.0, 0.0},     {7.25, 7.3},    {7.24, 7.2}, {0.04, 0.0},
               {100.0, 100.0}, {250.0, 100.0}, {-1.0, 0.0}, {std::nan(""), 0.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_DOUBLE_EQ(dialog_tolerance(c.stored), c.shown);
  }
}

// ---- keys and the recount ---------------------------------------------------------

TEST(DifferenceKeys, MeetTheDialogsToleranceExactly) {
  // On the grid of one decimal, a difference counts by its key exactly when
  // it is at most the tolerance: at T itself, a hair above, a hair below.
  for (int tenths = 1; tenths <= 1000; ++tenths) {
    const double t = tenths / 10.0;
    const auto limit = static_cast<std::uint16_t>(std::floor(t * kKeysPerUnit));
    EXPECT_LE(difference_key(t), limit) << t;
    EXPECT_GT(difference_key(std::nextafter(t, 1e9) + 1e-9), limit) << t;
    EXPECT_LE(difference_key(t - 1e-9), limit) << t;
  }
  const struct {
    double difference;
    std::uint16_t key;
  } cases[] = {
      {0.0, 1},  // not the colour by the exact rule: never kKeyExact
      {1e-12, 1},
      {1.0 / kKeysPerUnit, 1},
      {2.0 / kKeysPerUnit, 2},
      {100.0, 60000},
      {kDifferenceMapMaxTolerance, kKeyFar - 1},
      {200.0, kKeyFar},
      {std::numeric_limits<double>::infinity(), kKeyFar},
      {std::nan(""), kKeyNone},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.difference);
    EXPECT_EQ(difference_key(c.difference), c.key);
  }
}

// The plain reference: which pixels count by their own difference, then
// the regions of a flood fill, those under min_region dropped.
MapCount reference_count(const std::vector<double> &difference, const std::vector<bool> &exact,
                         const std::vector<bool> &selected, int w, int h, double tolerance,
                         std::int32_t min_region) {
  std::vector<std::uint32_t> cells(difference.size(), 0);
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = selected[i] && (exact[i] || (tolerance > 0 && difference[i] <= tolerance));
  MapCount out;
  for (const RegionStats &r : flood_fill_regions(cells, w, h))
    if (r.pixels >= min_region) {
      out.pixels += r.pixels;
      ++out.regions;
    }
  return out;
}

TEST(DifferenceMap, RecountsAsThePlainRule) {
  std::mt19937 rng(1807);
  const struct { int w, h; } sizes[] = {{1, 1}, {1, 40}, {40, 1}, {23, 17}, {64, 50}};
  for (const auto &size : sizes) {
    const int w = size.w, h = size.h;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " round " << round);
      // Differences in blobs, so that regions of many sizes form; every
      // tenth pixel exactly the colour, some not selected, a few NaN.
      std::vector<double> difference(n);
      std::vector<bool> exact(n), selected(n);
      std::uniform_real_distribution<double> spread(0.0, 30.0);
      for (std::size_t i = 0; i < n; ++i) {
        difference[i] = rng() % 3 == 0 ? std::round(spread(rng) * 10) / 10 : spread(rng);
        if (rng() % 50 == 0) difference[i] = std::nan("");
        exact[i] = rng() % 10 == 0;
        selected[i] = round % 2 == 0 || rng() % 4 != 0;
      }
      DifferenceMap map;
      ASSERT_TRUE(difference_map_start(map, w, h));
      for (std::size_t i = 0; i < n; ++i)
        map.keys[i] = !selected[i] ? kKeyNone
                      : exact[i]   ? kKeyExact
                                   : difference_key(difference[i]);
      for (double t : {0.0, 0.1, 3.0, 9.9, 10.0, 15.5, 29.9, 100.0})
        for (std::int32_t min_region : {1, 2, 3, 7, 40}) {
          SCOPED_TRACE(testing::Message() << "T " << t << " min " << min_region);
          const MapCount want = reference_count(difference, exact, selected, w, h, t, min_region);
          const MapCount got = difference_map_count(map, t, min_region);
          EXPECT_EQ(got.pixels, want.pixels);
          EXPECT_EQ(got.regions, want.regions);
        }
    }
  }
}

TEST(DifferenceMap, SmallestRegionDropsWholeRegionsOnly) {
  // Exact pixels: a 3x3 block (9), an L of 4 joined at a corner to a
  // single pixel (5 in all), and two lone pixels.
  const char *rows[] = {
      "###.....#", "###..#...", "###..#...", ".....##..", ".......#.", "#........",
  };
  DifferenceMap map;
  ASSERT_TRUE(difference_map_start(map, 9, 6));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x)
      map.keys[static_cast<std::size_t>(y) * 9 + x] = rows[y][x] == '#' ? kKeyExact : kKeyFar;
  const struct {
    std::int32_t min_region;
    std::int64_t pixels, regions;
  } cases[] = {{1, 16, 4}, {2, 14, 2}, {5, 14, 2}, {6, 9, 1}, {9, 9, 1}, {10, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.min_region);
    const MapCount got = difference_map_count(map, 0.0, c.min_region);
    EXPECT_EQ(got.pixels, c.pixels);
    EXPECT_EQ(got.regions, c.regions);
  }
}

TEST(DifferenceMap, EmptyMapCountsNothing) {
  DifferenceMap map;
  ASSERT_TRUE(difference_map_start(map, 0, 5));
  const MapCount got = difference_map_count(map, 50.0, 1);
  EXPECT_EQ(got.pixels, 0);
  EXPECT_EQ(got.regions, 0);
  EXPECT_FALSE(difference_map_start(map, -1, 5));
  EXPECT_TRUE(map.keys.empty());
  // Past the most pixels a map keeps: nothing is allocated.
  EXPECT_FALSE(difference_map_start(map, 8192, 8193));
  EXPECT_TRUE(map.keys.empty());
  EXPECT_EQ(map.width, 0);
}

// The memos hand out each colour's key as worked out afresh, however the
// colours come and however many share a slot.
TEST(KeyMemos, GiveEachColoursOwnKey) {
  const std::uint8_t fg8[3] = {200, 40, 90};
  const double fg[3] = {200 / 255.0, 40 / 255.0, 90 / 255.0};
  KeyMemo8 memo8;
  ASSERT_TRUE(key_memo8_start(memo8, fg8));
  KeyMemoFloat memo_float;
  key_memo_float_start(memo_float, fg);
  const Lab fg_lab = lab_from_srgb(fg[0], fg[1], fg[2]);
  std::mt19937 rng(77);
  // Far more colours than the float memo has slots, each met twice.
  std::vector<std::array<std::uint8_t, 3>> colours(3 * kMemoSlots / 2);
  for (auto &c : colours)
    for (auto &v : c) v = static_cast<std::uint8_t>(rng());
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < colours.size(); i += pass == 0 ? 1 : 97) {
      const auto &c = colours[i];
      const Lab lab = lab_from_srgb(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
      const std::uint16_t want = difference_key(ciede2000(lab, fg_lab));
      ASSERT_EQ(key_memo8(memo8, c.data()), want) << i;
      const float f[3] = {static_cast<float>(c[0] / 255.0), static_cast<float>(c[1] / 255.0),
                          static_cast<float>(c[2] / 255.0)};
      const std::uint16_t want_float =
          difference_key(ciede2000(lab_from_srgb(f[0], f[1], f[2]), fg_lab));
      ASSERT_EQ(key_memo_float(memo_float, f), want_float) << i;
    }
  // The colour itself is 0 away: key 1 (the exact rule is the caller's),
  // and a NaN channel is no colour.
  EXPECT_EQ(key_memo8(memo8, fg8), 1);
  const float nan[3] = {std::nanf(""), 0.5f, 0.5f};
  EXPECT_EQ(key_memo_float(memo_float, nan), kKeyNone);
}

// The colours tests/gimp/metrivex-rule-cases.scm builds its classes from:
// one step in green is well within 5 of the counted colour, the magenta
// well beyond 50.
TEST(GimpCaseColours, LieWhereTheCasesSay) {
  auto lab = [](int r, int g, int b) { return lab_from_srgb(r / 255.0, g / 255.0, b / 255.0); };
  EXPECT_LT(ciede2000(lab(10, 200, 30), lab(10, 199, 30)), 5.0);
  EXPECT_GT(ciede2000(lab(10, 200, 30), lab(200, 10, 230)), 50.0);
}

}  // namespace
