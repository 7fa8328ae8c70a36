// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of the host-free part of metrivex's measurement dialog: the
// texts of the region readout and of "From image", the two rule entries
// (whether an edit changes the rule), and the recount from the keys of the
// last count, on a small map whose counts are worked out by hand below.
#include "area_measure/core/measure_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(MeasureState, TakesACountsPixelsAndRegions) {
  MeasureState state;
  take_count(state, {1234, 56});
  EXPECT_EQ(1234, state.count);
  EXPECT_EQ(56, state.regions);
  take_count(state, {0, 0});
  EXPECT_EQ(0, state.count);
  EXPECT_EQ(0, state.regions);
}

TEST(MeasureState, RegionReadoutIsTheNumberInDigits) {
  const struct {
    std::int64_t regions;
    const char *text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {12345, "12345"},
               {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"}};
  for (const auto &c : cases) EXPECT_EQ(c.text, regions_readout_text(c.regions)) << c.regions;
}

TEST(MeasureState, ToleranceEntryChangesTheRuleOnlyForANewValue) {
  const struct {
    double before;
    const char *text;
    bool changed;
    double after;
  } cases[] = {
      {2.5, "2.5", false, 2.5},  {2.5, "2,5", false, 2.5},  // either decimal mark
      {2.5, "2.54", false, 2.5},                            // one decimal kept
      {2.5, "3", true, 3.0},     {2.5, "", true, 0.0},
      {0.0, "abc", false, 0.0},  {0.0, "250", true, kDialogToleranceMax},
  };
  for (const auto &c : cases) {
    MeasureState state;
    state.rule.tolerance = c.before;
    state.rule.min_region = 7;
    EXPECT_EQ(c.changed, take_tolerance_entry(state, c.text)) << '"' << c.text << '"';
    EXPECT_EQ(c.after, state.rule.tolerance) << '"' << c.text << '"';
    EXPECT_EQ(7, state.rule.min_region);
  }
}

TEST(MeasureState, SmallestRegionEntryChangesTheRuleOnlyForANewValue) {
  const struct {
    std::int32_t before;
    const char *text;
    bool changed;
    std::int32_t after;
  } cases[] = {
      {1, "1", false, 1},  {1, "0", false, 1},
      {1, "-5", false, 1},  // at least 1
      {1, "20", true, 20}, {20, " 20px", false, 20},
      {20, "", true, 1},   {1, "99999999999", true, std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto &c : cases) {
    MeasureState state;
    state.rule.tolerance = 4.5;
    state.rule.min_region = c.before;
    EXPECT_EQ(c.changed, take_min_region_entry(state, c.text)) << '"' << c.text << '"';
    EXPECT_EQ(c.after, state.rule.min_region) << '"' << c.text << '"';
    EXPECT_EQ(4.5, state.rule.tolerance);
  }
}

// 4 x 3 keys: two pixels of the colour itself side by side (top left), and
// three pixels 1.0 away from it, two of them touching (right) and one alone
// (bottom left); the rest not selected.
DifferenceMap small_map() {
  DifferenceMap map;
  EXPECT_TRUE(difference_map_start(map, 4, 3));
  const std::uint16_t e = kKeyExact, n = kKeyNone, k = difference_key(1.0);
  const std::uint16_t keys[12] = {e, e, n, n,  //
                                  n, n, n, k,  //
                                  k, n, n, k};
  map.keys.assign(keys, keys + 12);
  return map;
}

TEST(MeasureState, RecountsFromTheKeysWhenTheLastCountKeptThem) {
  const struct {
    double tolerance;
    std::int32_t min_region;
    std::int64_t pixels, regions;
  } cases[] = {
      {0.0, 1, 2, 1},  // the colour itself
      {0.9, 1, 2, 1},  // not yet the others
      {1.0, 1, 5, 3},  // all of them: the pair, the pair on the right, the one alone
      {1.0, 2, 4, 2},  // without the one alone
      {1.0, 3, 0, 0},  // no region is that large
  };
  for (const auto &c : cases) {
    MeasureState state;
    state.map = small_map();
    state.mapped = true;
    state.rule = {c.tolerance, c.min_region};
    EXPECT_TRUE(recount_from_map(state));
    EXPECT_EQ(c.pixels, state.count) << c.tolerance << ' ' << c.min_region;
    EXPECT_EQ(c.regions, state.regions) << c.tolerance << ' ' << c.min_region;
  }
}

TEST(MeasureState, LeavesTheCountToTheHostWithoutKeys) {
  MeasureState state;
  state.map = small_map();  // left from before, but not the last count's
  state.mapped = false;
  state.rule = {1.0, 1};
  state.count = 77;
  state.regions = 8;
  EXPECT_FALSE(recount_from_map(state));
  EXPECT_EQ(77, state.count);
  EXPECT_EQ(8, state.regions);
}

TEST(MeasureState, FromImageFillsTheEntryOnlyWithAWholeDpi) {
  const struct {
    double across, down;
    const char *text;  // null: the entry stays as it is
  } cases[] = {
      {300.0, 300.0, "300"},
      {96.3, 96.3, "96"},
      {299.9994, 299.9994, "300"},
      {300.0, 150.0, nullptr},
      {NAN, NAN, nullptr},
      {0.2, 0.2, nullptr},
      {2147483647.0, 2147483647.0, "2147483647"},
  };
  for (const auto &c : cases) {
    const std::optional<std::string> text = dpi_entry_text(dpi_from_resolution(c.across, c.down));
    if (c.text == nullptr)
      EXPECT_FALSE(text.has_value()) << c.across << ' ' << c.down;
    else
      EXPECT_EQ(std::optional<std::string>(c.text), text) << c.across << ' ' << c.down;
  }
}

}  // namespace
