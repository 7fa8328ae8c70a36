// SPDX-License-Identifier: GPL-3.0-or-later
// The host-free part of metrivex's measurement dialog (measure_state.h).
#include "area_measure/core/measure_state.h"

void take_count(MeasureState &state, const PixelCount &counted) {
  state.count = counted.pixels;
  state.regions = counted.regions;
}

std::string regions_readout_text(std::int64_t regions) { return std::to_string(regions); }

bool take_tolerance_entry(MeasureState &state, const char *text) {
  const double tolerance = parse_tolerance_entry(text);
  if (tolerance == state.rule.tolerance) return false;
  state.rule.tolerance = tolerance;
  return true;
}

bool take_min_region_entry(MeasureState &state, const char *text) {
  const std::int32_t min_region = parse_min_region_entry(text);
  if (min_region == state.rule.min_region) return false;
  state.rule.min_region = min_region;
  return true;
}

bool recount_from_map(MeasureState &state) {
  if (!state.mapped) return false;
  const MapCount counted =
      difference_map_count(state.map, state.rule.tolerance, state.rule.min_region);
  state.count = counted.pixels;
  state.regions = counted.regions;
  return true;
}

std::optional<std::string> dpi_entry_text(const DpiFromImage &dpi) {
  if (dpi.outcome != DpiFromImage::Outcome::kWhole &&
      dpi.outcome != DpiFromImage::Outcome::kRounded)
    return std::nullopt;
  return std::to_string(dpi.dpi);
}
