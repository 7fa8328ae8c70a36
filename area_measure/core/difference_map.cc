// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's per-pixel colour difference keys and the recount from them.
// See difference_map.h.
#include "area_measure/core/difference_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <cstdlib>

#include "area_measure/core/regions.h"

#include "area_measure/core/regions.h"

// Rounding up keeps a pixel just beyond a tolerance out: with T = 2.5 the limit is 1500, a
// difference of 2.5 gives key 1500 and counts, 2.501 gives ceil(1500.6) = 1501 and does not.
std::uint16_t difference_key(double difference) {
  // NaN must leave here: it would fail both range tests below and reach the integer cast, which is
  // undefined for it.
  if (std::isnan(difference)) return kKeyNone;
  const double scaled = std::ceil(difference * kKeysPerUnit);
  // A difference of 0 also becomes 1, because 0 is kKeyExact here and the mark of an unfilled
  // entry in the memo tables.
  if (scaled < 1.0) return 1;
  if (scaled >= kKeyFar) return kKeyFar;
  return static_cast<std::uint16_t>(scaled);
}

std::uint16_t difference_key_limit(double tolerance) {
  // Written as a negation so that NaN, like zero and negative tolerances, gives the exact rule.
  if (!(tolerance > 0.0)) return kKeyExact;
  const double scaled = std::floor(tolerance * kKeysPerUnit);
  return scaled >= kKeyFar - 1 ? static_cast<std::uint16_t>(kKeyFar - 1)
                               : static_cast<std::uint16_t>(scaled);
}

bool difference_map_start(DifferenceMap &map, std::int32_t width, std::int32_t height) {
  map = DifferenceMap();
  // The product is taken in 64 bits, as 65536 x 65536 would overflow 32.
  if (width < 0 || height < 0 || static_cast<std::int64_t>(width) * height > kMapMaxPixels)
    return false;
  try {
    map.keys.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kKeyNone);
  } catch (const std::bad_alloc &) {
    map.keys = std::vector<std::uint16_t>();
    return false;
  }
  // Set only once the keys exist, so a failed start leaves 0 x 0, which difference_map_count
  // answers with zero counts.
  map.width = width;
  map.height = height;
  return true;
}

void KeyTableFree::operator()(std::uint16_t *p) const { std::free(p); }

bool key_memo8_start(KeyMemo8 &memo, const std::uint8_t colour[3]) {
  memo.colour = lab_from_srgb(colour[0] / 255.0, colour[1] / 255.0, colour[2] / 255.0);
  // Resetting drops any earlier table, whose keys were measured from another colour. key_memo8
  // reads the table unchecked, so call it only after this returned true.
  memo.table.reset(
      static_cast<std::uint16_t *>(std::calloc(std::size_t{1} << 24, sizeof(std::uint16_t))));
  return memo.table != nullptr;
}

std::uint16_t key_memo8(KeyMemo8 &memo, const std::uint8_t *rgb) {
  std::uint16_t &key =
      memo.table.get()[std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2]];
  if (key == 0)
    key = difference_key(
        ciede2000(lab_from_srgb(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0), memo.colour));
  return key;
}

void key_memo_float_start(KeyMemoFloat &memo, const double colour[3]) {
  memo.colour = lab_from_srgb(colour[0], colour[1], colour[2]);
  memo.tags.assign(3 * kMemoSlots, 0);
  // Zero keys mark every slot empty, which discards the answers for a previous colour.
  memo.keys.assign(kMemoSlots, 0);
}

std::uint16_t key_memo_float(KeyMemoFloat &memo, const float *rgb) {
  std::uint32_t bits[3];
  std::memcpy(bits, rgb, sizeof bits);
  const std::uint32_t mixed =
      (bits[0] * 2654435761u) ^ (bits[1] * 2246822519u) ^ (bits[2] * 3266489917u);
  const std::size_t slot = (mixed >> 8) & (kMemoSlots - 1);
  std::uint32_t *tag = &memo.tags[3 * slot];
  std::uint16_t &key = memo.keys[slot];
  // The tags alone cannot show an empty slot, since their initial zeros equal the bits of black
  // (0, 0, 0). Comparing bits also lets a stored NaN colour match itself. On a collision the newer
  // colour simply replaces the older.
  if (key == 0 || tag[0] != bits[0] || tag[1] != bits[1] || tag[2] != bits[2]) {
    std::copy(bits, bits + 3, tag);
    const bool nan = std::isnan(rgb[0]) || std::isnan(rgb[1]) || std::isnan(rgb[2]);
    key = nan ? kKeyNone
              : difference_key(ciede2000(lab_from_srgb(rgb[0], rgb[1], rgb[2]), memo.colour));
  }
  return key;
}

MapCount difference_map_count(const DifferenceMap &map, double tolerance, std::int32_t min_region) {
  if (map.width <= 0 || map.height <= 0) return MapCount();
  const std::uint16_t limit = difference_key_limit(tolerance);
  const std::size_t w = static_cast<std::size_t>(map.width);
  std::vector<std::uint8_t> flags(w);
  RegionLabeller labeller;
  region_labeller_start(labeller, map.width, RegionKeep::kCount, min_region, 1);
  for (std::int32_t y = 0; y < map.height; ++y) {
    const std::uint16_t *row = map.keys.data() + w * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < w; ++x) flags[x] = row[x] <= limit;
    region_labeller_add_flags(labeller, flags.data());
  }
  // A region's size can still grow in the last row, so the totals are read only after this call.
  region_labeller_finish(labeller);
  MapCount out;
  out.pixels = labeller.class_pixels[1];
  out.regions = labeller.regions;
  return out;
}
