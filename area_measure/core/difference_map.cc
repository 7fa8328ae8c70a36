// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's per-pixel colour difference keys and the recount from them.
// See difference_map.h.
#include "area_measure/core/difference_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "area_measure/core/colour_bridge.h"

#include "area_measure/core/regions.h"

std::uint16_t difference_key(double difference) {
  if (std::isnan(difference)) return kKeyNone;
  const double scaled = std::ceil(difference * kKeysPerUnit);
  if (scaled < 1.0) return 1;
  if (scaled >= kKeyFar) return kKeyFar;
  return static_cast<std::uint16_t>(scaled);
}

bool difference_map_start(DifferenceMap &map, std::int32_t width, std::int32_t height) {
  map = DifferenceMap();
  if (width < 0 || height < 0) return false;
  try {
    map.keys.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kKeyNone);
  } catch (const std::bad_alloc &) {
    map.keys = std::vector<std::uint16_t>();
    return false;
  }
  map.width = width;
  map.height = height;
  return true;
}

void difference_memo8_start(DifferenceMemo8 &memo, const std::uint8_t colour[3]) {
  std::copy(colour, colour + 3, memo.colour);
  memo.tags.assign(kMemoSlots, 0);
  memo.differences.assign(kMemoSlots, 0.0);
}

double difference_memo8(DifferenceMemo8 &memo, const std::uint8_t *rgb) {
  const std::uint32_t packed = std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
  // A multiplicative hash spreads the neighbouring colours of a scan.
  const std::size_t slot = (packed * 2654435761u) >> 16 & (kMemoSlots - 1);
  const std::uint32_t tag = packed + (std::uint32_t{1} << 24);
  if (memo.tags[slot] != tag) {
    memo.tags[slot] = tag;
    memo.differences[slot] = srgb8_colour_difference(rgb, memo.colour);
  }
  return memo.differences[slot];
}

void difference_memo_float_start(DifferenceMemoFloat &memo, const double colour[3]) {
  std::copy(colour, colour + 3, memo.colour);
  memo.tags.assign(3 * kMemoSlots, 0);
  memo.used.assign(kMemoSlots, false);
  memo.differences.assign(kMemoSlots, 0.0);
}

double difference_memo_float(DifferenceMemoFloat &memo, const float *rgb) {
  std::uint32_t bits[3];
  std::memcpy(bits, rgb, sizeof bits);
  const std::uint32_t mixed = (bits[0] * 2654435761u) ^ (bits[1] * 2246822519u) ^ (bits[2] * 3266489917u);
  const std::size_t slot = (mixed >> 16) & (kMemoSlots - 1);
  std::uint32_t *tag = &memo.tags[3 * slot];
  if (!memo.used[slot] || tag[0] != bits[0] || tag[1] != bits[1] || tag[2] != bits[2]) {
    memo.used[slot] = true;
    std::copy(bits, bits + 3, tag);
    const double colour[3] = {rgb[0], rgb[1], rgb[2]};
    memo.differences[slot] = srgb_colour_difference(colour, memo.colour);
  }
  return memo.differences[slot];
}

void rule_labeller_start(RuleLabeller &l, std::int32_t width, std::int32_t min_region) {
  l.min_region = min_region < 1 ? 1 : min_region;
  l.flagged = 0;
  l.kept = MapCount();
  region_labeller_start(l.labeller, width, l.min_region > 1 ? RegionKeep::Keep : RegionKeep::Count);
}

namespace {

void take_finished(RuleLabeller &l) {
  for (const RegionStats &r : l.labeller.finished)
    if (r.pixels >= l.min_region) {
      l.kept.pixels += r.pixels;
      ++l.kept.regions;
    }
  l.labeller.finished.clear();
}

}  // namespace

void rule_labeller_add(RuleLabeller &l, const std::uint8_t *flags) {
  for (std::int32_t x = 0; x < l.labeller.width; ++x) l.flagged += flags[x] != 0;
  region_labeller_add_flags(l.labeller, flags);
  take_finished(l);
}

MapCount rule_labeller_finish(RuleLabeller &l) {
  region_labeller_finish(l.labeller);
  if (l.min_region > 1) {
    take_finished(l);
    return l.kept;
  }
  MapCount all;
  all.pixels = l.flagged;
  all.regions = l.labeller.regions;
  return all;
}

MapCount difference_map_count(const DifferenceMap &map, double tolerance,
                              std::int32_t min_region) {
  if (map.width <= 0 || map.height <= 0) return MapCount();
  // The largest key that counts. Keys of kKeyFar and kKeyNone never do.
  std::uint16_t limit = kKeyExact;
  if (tolerance > 0.0) {
    const double scaled = std::floor(tolerance * kKeysPerUnit);
    limit = scaled >= kKeyFar - 1 ? static_cast<std::uint16_t>(kKeyFar - 1)
                                  : static_cast<std::uint16_t>(scaled);
  }
  const std::size_t w = static_cast<std::size_t>(map.width);
  std::vector<std::uint8_t> flags(w);
  RuleLabeller labeller;
  rule_labeller_start(labeller, map.width, min_region);
  for (std::int32_t y = 0; y < map.height; ++y) {
    const std::uint16_t *row = map.keys.data() + w * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < w; ++x) flags[x] = row[x] <= limit;
    rule_labeller_add(labeller, flags.data());
  }
  return rule_labeller_finish(labeller);
}
