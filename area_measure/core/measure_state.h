// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's measurement dialog without its widgets: the run state a run and
// the dialog share, and what the dialog does with each event (an edit of an
// entry, Refresh, "From image"): which values change, when to count again
// and whether from the keys of the last count or from the host, and the
// texts the widgets then show. Each GIMP's dialog is a view of this: it
// hands the events over and puts the texts into its widgets.
#pragma once

#include <cstdint>
#include <functional>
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

// Everything a run and the dialog share. The host's handles stay with the
// adapter: it gives the dialog the two questions it asks the host as
// functions that hold them.
struct RunState {
  std::int64_t count = 0;    // last number of matching pixels
  std::int64_t regions = 0;  // separate regions they lie in (dialog only)
  AreaSettings settings;     // as loaded, given or edited
  ToleranceSettings rule;    // the tolerance and smallest region, likewise
  // The dialog's keys of the last count, from which an edit of the rule
  // counts again without the host; unused (and empty) when they did not fit
  // in memory, and then each such edit counts from the host.
  DifferenceMap map;
  bool mapped = false;
  // The host's count under `rule` in the run's drawable and selection as
  // they stand, keeping every pixel's key in *map (false in *mapped when
  // they did not fit).
  std::function<PixelCount(const ToleranceSettings &rule, DifferenceMap *map, bool *mapped)>
      count_in_host;
  // The image's stored resolution, as "From image" takes it.
  std::function<DpiFromImage()> image_dpi;
};

// Keeps a count's pixels and regions as the state's.
void take_count(RunState &state, const PixelCount &counted);

// Counts from the host (state.count_in_host) under the rule as it stands,
// keeping the keys for the dialog's next edits of the rule.
void count_from_host(RunState &state);

// The region readout's text: the number of regions, in digits.
std::string regions_readout_text(std::int64_t regions);

// What the dialog's two readouts show after an event; an empty one keeps
// what it shows.
struct Readout {
  std::optional<std::string> area;     // the area and its unit
  std::optional<std::string> regions;  // the number of regions
};

// Both readouts for the state as it is: the region count always, the area
// unless dpi or scale is 0 (there is none, and the label keeps its text).
Readout dialog_readout(const RunState &state);

// Refresh: counts again from the host (the selection and the foreground
// colour may have changed) and gives both readouts.
Readout dialog_refresh(RunState &state);

// The dialog's entries.
enum class DialogEntry { kDpi, kScale, kTolerance, kMinRegion };

// An edit of an entry, `text` being its new text. DPI and Scale change the
// settings and the area readout only. Tolerance and Smallest region change
// the rule; when the value differs from the rule's, the dialog counts again,
// from the keys of the last count when it could keep them and from the
// host otherwise, and both readouts follow. An edit that leaves the rule as
// it is (another spelling of the same value) changes nothing.
Readout dialog_entry_edited(RunState &state, DialogEntry entry, const char *text);

// The text an edit of the Tolerance entry or the Smallest region entry
// takes into the rule (parse_tolerance_entry, parse_min_region_entry). True
// when that changed the rule.
bool take_tolerance_entry(RunState &state, const char *text);
bool take_min_region_entry(RunState &state, const char *text);

// After an edit of the rule: counts again from the keys of the last count
// when it could keep them, and says so; false, changing nothing, when the
// count has to come from the host.
bool recount_from_map(RunState &state);

// What "From image" does to the dialog.
struct FromImage {
  // The DPI entry's new text (whose edit then goes through
  // dialog_entry_edited like a typed one); none: the entry stays as it is.
  std::optional<std::string> dpi_entry;
  // The line under the entries saying what the button did; hidden when
  // empty.
  std::string note;
};

// "From image": the image's resolution (state.image_dpi) as the DPI entry's
// text for a whole or rounded DPI, and the note for the others.
FromImage dialog_from_image(const RunState &state);

// The text "From image" puts into the DPI entry: the whole DPI for kWhole
// and kRounded, nothing (the entry stays as it is) otherwise.
std::optional<std::string> dpi_entry_text(const DpiFromImage &dpi);
