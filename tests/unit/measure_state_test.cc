// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of metrivex's dialog model: the texts of the readouts and of
// "From image", the entries (whether an edit changes the rule), the recount
// from the keys of the last count on a small map whose counts are worked
// out by hand below, and a dialog's session of edits, Refreshes and "From
// image" against a stand-in host.
#include "area_measure/core/measure_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(DialogModel, TakesACountsPixelsAndRegions) {
  RunState state;
  take_count(state, {1234, 56});
  EXPECT_EQ(1234, state.count);
  EXPECT_EQ(56, state.regions);
  take_count(state, {0, 0});
  EXPECT_EQ(0, state.count);
  EXPECT_EQ(0, state.regions);
}

TEST(DialogModel, RegionReadoutIsTheNumberInDigits) {
  const struct {
    std::int64_t regions;
    const char *text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {12345, "12345"},
               {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"}};
  for (const auto &c : cases) EXPECT_EQ(c.text, regions_readout_text(c.regions)) << c.regions;
}

TEST(DialogModel, ToleranceEntryChangesTheRuleOnlyForANewValue) {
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
    RunState state;
    state.rule.tolerance = c.before;
    state.rule.min_region = 7;
    EXPECT_EQ(c.changed, take_tolerance_entry(state, c.text)) << '"' << c.text << '"';
    EXPECT_EQ(c.after, state.rule.tolerance) << '"' << c.text << '"';
    EXPECT_EQ(7, state.rule.min_region);
  }
}

TEST(DialogModel, SmallestRegionEntryChangesTheRuleOnlyForANewValue) {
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
    RunState state;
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

TEST(DialogModel, RecountsFromTheKeysWhenTheLastCountKeptThem) {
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
    RunState state;
    state.map = small_map();
    state.mapped = true;
    state.rule = {c.tolerance, c.min_region};
    EXPECT_TRUE(recount_from_map(state));
    EXPECT_EQ(c.pixels, state.count) << c.tolerance << ' ' << c.min_region;
    EXPECT_EQ(c.regions, state.regions) << c.tolerance << ' ' << c.min_region;
  }
}

TEST(DialogModel, LeavesTheCountToTheHostWithoutKeys) {
  RunState state;
  state.map = small_map();  // left from before, but not the last count's
  state.mapped = false;
  state.rule = {1.0, 1};
  state.count = 77;
  state.regions = 8;
  EXPECT_FALSE(recount_from_map(state));
  EXPECT_EQ(77, state.count);
  EXPECT_EQ(8, state.regions);
}

TEST(DialogModel, FromImageFillsTheEntryOnlyWithAWholeDpi) {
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

// The host a dialog asks: its count (what the run's drawable and selection
// now hold) and the image's resolution, each set by the test and recording
// what it was asked.
struct StandInHost {
  PixelCount answer;
  DifferenceMap keys;  // given with the answer, when `fits`
  bool fits = true;
  std::vector<ToleranceSettings> counted;  // the rule of each count asked
  double across = 300, down = 300;
  int resolutions_asked = 0;
};

RunState state_asking(StandInHost &host) {
  RunState state;
  state.count_in_host = [&host](const ToleranceSettings &rule, DifferenceMap *map, bool *mapped) {
    host.counted.push_back(rule);
    *map = host.fits ? host.keys : DifferenceMap();
    *mapped = host.fits;
    return host.answer;
  };
  state.image_dpi = [&host]() {
    ++host.resolutions_asked;
    return dpi_from_resolution(host.across, host.down);
  };
  return state;
}

// n pixels at 300 dpi and 1:10000 are n x 0.716844444 m^2.
std::optional<std::string> m2(const char *text) { return std::string(text) + " m^2"; }

void expect_readout(const Readout &r, std::optional<std::string> area,
                    std::optional<std::string> regions) {
  EXPECT_EQ(area, r.area);
  EXPECT_EQ(regions, r.regions);
}

// A dialog's session, event by event as a view hands them over, with what
// each shows and asks of the host.
TEST(DialogModel, ASessionOfEditsRefreshesAndFromImage) {
  StandInHost host;
  host.answer = {1000000, 3};
  host.keys = small_map();
  RunState state = state_asking(host);
  state.settings = {300, 10000};

  // The run's first count, then the dialog opens on it.
  count_from_host(state);
  ASSERT_EQ(1u, host.counted.size());
  EXPECT_TRUE(state.mapped);
  expect_readout(dialog_readout(state), m2("716844.444"), "3");

  {
    SCOPED_TRACE("DPI and Scale change the area only, and count nothing");
    expect_readout(dialog_entry_edited(state, DialogEntry::kScale, "1"), "7168.444 mm^2",
                   std::nullopt);
    EXPECT_EQ(1, state.settings.scale);
    // A cleared DPI is 0: no area, and the label keeps what it shows.
    expect_readout(dialog_entry_edited(state, DialogEntry::kDpi, ""), std::nullopt, std::nullopt);
    EXPECT_EQ(0, state.settings.dpi);
    expect_readout(dialog_entry_edited(state, DialogEntry::kDpi, "300dpi"), "7168.444 mm^2",
                   std::nullopt);
    expect_readout(dialog_entry_edited(state, DialogEntry::kScale, "10000"), m2("716844.444"),
                   std::nullopt);
    EXPECT_EQ(1u, host.counted.size());
  }
  {
    SCOPED_TRACE("the rule counts again from the keys, without the host");
    expect_readout(dialog_entry_edited(state, DialogEntry::kTolerance, "1"), m2("3.584"), "3");
    EXPECT_EQ(5, state.count);
    // Another spelling of the same value: nothing to show, nothing counted.
    expect_readout(dialog_entry_edited(state, DialogEntry::kTolerance, "1,0"), std::nullopt,
                   std::nullopt);
    expect_readout(dialog_entry_edited(state, DialogEntry::kMinRegion, "2"), m2("2.867"), "2");
    EXPECT_EQ(1u, host.counted.size());
    EXPECT_EQ(1.0, state.rule.tolerance);
    EXPECT_EQ(2, state.rule.min_region);
  }
  {
    SCOPED_TRACE("Refresh asks the host under the rule as it stands");
    host.answer = {10, 2};
    host.fits = false;  // this time the keys do not fit
    expect_readout(dialog_refresh(state), m2("7.168"), "2");
    ASSERT_EQ(2u, host.counted.size());
    EXPECT_EQ(1.0, host.counted[1].tolerance);
    EXPECT_EQ(2, host.counted[1].min_region);
    EXPECT_FALSE(state.mapped);
    // Without keys, the next edit of the rule asks the host too.
    host.answer = {0, 0};
    expect_readout(dialog_entry_edited(state, DialogEntry::kTolerance, "0"), m2("0.000"), "0");
    ASSERT_EQ(3u, host.counted.size());
    EXPECT_EQ(0.0, host.counted[2].tolerance);
  }
  {
    SCOPED_TRACE("From image gives the entry's text; the entry's edit sets the DPI");
    host.across = host.down = 96.3;
    FromImage from = dialog_from_image(state);
    EXPECT_EQ(std::optional<std::string>("96"), from.dpi_entry);
    EXPECT_EQ("Image: 96.3 dpi, rounded to 96", from.note);
    EXPECT_EQ(300, state.settings.dpi);
    host.down = 150;
    from = dialog_from_image(state);
    EXPECT_FALSE(from.dpi_entry.has_value());
    EXPECT_EQ("Image: 96.3 dpi across, 150 down; pixels not square, DPI unchanged", from.note);
    host.across = host.down = 600;
    from = dialog_from_image(state);
    EXPECT_EQ(std::optional<std::string>("600"), from.dpi_entry);
    EXPECT_EQ("", from.note);
    EXPECT_EQ(3, host.resolutions_asked);
    EXPECT_EQ(3u, host.counted.size());
  }
}

}  // namespace
