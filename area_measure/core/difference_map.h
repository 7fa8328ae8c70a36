// SPDX-License-Identifier: GPL-3.0-or-later
// What the Metrivex dialog keeps of a count so that an edit of the
// tolerance or of the smallest region gives the new area and region count
// without reading the layer from the host again: one 16-bit key per pixel
// of the counted bounds, saying how far the pixel's colour lies from the
// foreground colour. A recount is then one pass over the keys and the
// region labelling. Host-free: both GIMP dialogs and the tests share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "area_measure/core/colour_rule.h"

// The keys. A colour difference d > 0 is kept as ceil(d * kKeysPerUnit)
// (at least 1), so that for a tolerance T on the dialog's grid of one
// decimal, key <= T * kKeysPerUnit exactly when d <= T; a tolerance off
// that grid is met within 1 / kKeysPerUnit.
inline constexpr std::uint16_t kKeyExact = 0;      // the colour itself, by the exact rule
inline constexpr std::uint16_t kKeyFar = 0xfffe;   // farther than any tolerance the map serves
inline constexpr std::uint16_t kKeyNone = 0xffff;  // not selected, or no colour (NaN)
inline constexpr double kKeysPerUnit = 600.0;
// The largest tolerance a map tells apart from "farther": 109.2.
inline constexpr double kDifferenceMapMaxTolerance = (kKeyFar - 1) / kKeysPerUnit;

// The key of a selected pixel that is not the colour by the exact rule and
// lies `difference` (CIEDE2000) from it. NaN gives kKeyNone.
std::uint16_t difference_key(double difference);

// The largest key that counts for `tolerance`: kKeyExact for 0, and never
// kKeyFar or kKeyNone.
std::uint16_t difference_key_limit(double tolerance);

struct DifferenceMap {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint16_t> keys;  // row by row, width * height
};

// The most pixels a map keeps keys for: 8192 x 8192, 128 MiB of keys. A
// larger layer's dialog counts from the host at each edit instead.
inline constexpr std::int64_t kMapMaxPixels = std::int64_t{1} << 26;

// Sizes the map for width x height pixels, all kKeyNone; false (and an empty
// map) when they are more than kMapMaxPixels or the memory cannot be had.
bool difference_map_start(DifferenceMap &map, std::int32_t width, std::int32_t height);

// The pixels that count for `tolerance` (0: only those of kKeyExact) and
// `min_region` (pixels of 8-connected regions smaller than it do not count),
// and the number of regions they lie in.
struct MapCount {
  std::int64_t pixels = 0;
  std::int64_t regions = 0;
};
MapCount difference_map_count(const DifferenceMap &map, double tolerance, std::int32_t min_region);

// The keys of colours to one colour, each worked out once (CIEDE2000 as
// colour_rule.h has it): a scan holds far fewer colours than pixels.
//
// 8-bit sRGB colours: a key per 24-bit colour, 0 until worked out (32 MiB
// from calloc, so that the pages of colours that never turn up are never
// touched).
struct KeyTableFree {
  void operator()(std::uint16_t *p) const;
};
struct KeyMemo8 {
  Lab colour;
  std::unique_ptr<std::uint16_t, KeyTableFree> table;
};
// False when the table's memory cannot be had.
bool key_memo8_start(KeyMemo8 &memo, const std::uint8_t colour[3]);
// The key of the pixel whose first three bytes are `rgb` (never kKeyExact:
// the exact rule is the caller's).
std::uint16_t key_memo8(KeyMemo8 &memo, const std::uint8_t *rgb);

// Colours given as sRGB floats (the sRGB value of a deeper layer's pixel),
// keyed by their exact bits in a direct-mapped table of kMemoSlots, so that
// its memory is bounded whatever the image.
inline constexpr std::size_t kMemoSlots = std::size_t{1} << 18;
struct KeyMemoFloat {
  Lab colour;
  std::vector<std::uint32_t> tags;  // three words a slot
  std::vector<std::uint16_t> keys;  // 0: the slot is empty
};
void key_memo_float_start(KeyMemoFloat &memo, const double colour[3]);
std::uint16_t key_memo_float(KeyMemoFloat &memo, const float *rgb);
