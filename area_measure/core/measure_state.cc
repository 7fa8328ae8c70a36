// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's measurement dialog without its widgets (measure_state.h).
#include "area_measure/core/measure_state.h"

void take_count(RunState &state, const PixelCount &counted) {
  state.count = counted.pixels;
  state.regions = counted.regions;
}

void count_from_host(RunState &state) {
  // Calls straight through the std::function, so an empty count_in_host throws
  // std::bad_function_call. Passing the map and its flag along with the rule lets the host refresh
  // the keys in the same call as the count.
  take_count(state, state.count_in_host(state.rule, &state.map, &state.mapped));
}

std::string regions_readout_text(std::int64_t regions) { return std::to_string(regions); }

Readout dialog_readout(const RunState &state) {
  Readout readout;
  readout.area = format_area_readout(state.settings, state.count);
  readout.regions = regions_readout_text(state.regions);
  return readout;
}

Readout dialog_refresh(RunState &state) {
  // Has to come first: dialog_readout only formats the numbers stored in the state.
  count_from_host(state);
  return dialog_readout(state);
}

bool take_tolerance_entry(RunState &state, const char *text) {
  const double tolerance = parse_tolerance_entry(text);
  // Parsed values are compared, not spellings: with a rule of 2.0, "2" and "2,04" both parse to
  // 2.0 and change nothing. A rule holding 2.04 does differ from an entry reading 2.0.
  if (tolerance == state.rule.tolerance) return false;
  state.rule.tolerance = tolerance;
  return true;
}

bool take_min_region_entry(RunState &state, const char *text) {
  const std::int32_t min_region = parse_min_region_entry(text);
  if (min_region == state.rule.min_region) return false;
  state.rule.min_region = min_region;
  return true;
}

bool recount_from_map(RunState &state) {
  if (!state.mapped) return false;
  const MapCount counted =
      difference_map_count(state.map, state.rule.tolerance, state.rule.min_region);
  take_count(state, {counted.pixels, counted.regions});
  return true;
}

Readout dialog_entry_edited(RunState &state, DialogEntry entry, const char *text) {
  switch (entry) {
    case DialogEntry::kDpi:
    case DialogEntry::kScale: {
      std::int32_t &field = entry == DialogEntry::kDpi ? state.settings.dpi : state.settings.scale;
      field = parse_entry_value(text);
      Readout readout;
      // The pixel count does not depend on dpi or scale, so the stored one is reused and the
      // regions text stays unset.
      readout.area = format_area_readout(state.settings, state.count);
      return readout;
    }
    case DialogEntry::kTolerance:
    case DialogEntry::kMinRegion: {
      const bool changed = entry == DialogEntry::kTolerance ? take_tolerance_entry(state, text)
                                                            : take_min_region_entry(state, text);
      if (!changed) return Readout();
      // The take function has already stored the new value in the rule, so either way of counting
      // uses it.
      if (!recount_from_map(state)) count_from_host(state);
      return dialog_readout(state);
    }
  }
  return Readout();
}

FromImage dialog_from_image(const RunState &state) {
  // Asked once, so that the entry text and the note describe the same answer.
  const DpiFromImage dpi = state.image_dpi();
  FromImage from;
  from.dpi_entry = dpi_entry_text(dpi);
  from.note = dpi_from_image_note(dpi);
  return from;
}

std::optional<std::string> dpi_entry_text(const DpiFromImage &dpi) {
  // For the other outcomes dpi may still be its default 0, which would otherwise be written into
  // the entry as "0".
  if (dpi.outcome != DpiFromImage::Outcome::kWhole &&
      dpi.outcome != DpiFromImage::Outcome::kRounded)
    return std::nullopt;
  return std::to_string(dpi.dpi);
}
