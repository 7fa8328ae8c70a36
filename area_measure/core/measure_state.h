// SPDX-License-Identifier: GPL-3.0-or-later
// The host-free part of metrivex's measurement dialog: the values a run and
// the dialog's handlers share, and what the dialog does with an edit or a
// count (the texts it shows, whether the rule changed, whether the keys of
// the last count serve for the next). Each GIMP adapter's dialog keeps only
// its widget calls and the count from the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "area_measure/core/area_core.h"
#include "area_measure/core/difference_map.h"
#include "area_measure/core/image_dpi.h"
#include "area_measure/core/tolerance_settings.h"

// What a count under the tolerance rule finds.
struct PixelCount {
  std::int64_t pixels = 0;   // the pixels that count
  std::int64_t regions = 0;  // the separate regions they lie in (8-connected)
};

// The values a run and the dialog's handlers share, apart from the host's
// handles and widgets (each adapter's RunState adds those).
struct MeasureState {
  std::int64_t count = 0;    // last number of matching pixels
  std::int64_t regions = 0;  // separate regions they lie in (dialog only)
  AreaSettings settings;     // as loaded, given or edited
  ToleranceSettings rule;    // the tolerance and smallest region, likewise
  // The dialog's keys of the last count, from which an edit of the rule
  // counts again without the host; unused (and empty) when they did not fit
  // in memory, and then each such edit counts from the host.
  DifferenceMap map;
  bool mapped = false;
};

// Keeps a count's pixels and regions as the state's.
void take_count(MeasureState &state, const PixelCount &counted);

// The region readout's text: the number of regions, in digits.
std::string regions_readout_text(std::int64_t regions);

// Takes the Tolerance entry's text (parse_tolerance_entry) or the Smallest
// region entry's (parse_min_region_entry) into the rule. True when that
// changed the rule, and the dialog has to count again.
bool take_tolerance_entry(MeasureState &state, const char *text);
bool take_min_region_entry(MeasureState &state, const char *text);

// After an edit of the rule: counts again from the keys of the last count
// when it could keep them, and says so; false, changing nothing, when the
// count has to come from the host.
bool recount_from_map(MeasureState &state);

// The text "From image" puts into the DPI entry: the whole DPI for kWhole
// and kRounded, nothing (the entry stays as it is) otherwise.
std::optional<std::string> dpi_entry_text(const DpiFromImage &dpi);
