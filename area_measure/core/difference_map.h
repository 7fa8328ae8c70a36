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
#include <vector>

#include "area_measure/core/regions.h"

// The keys. A colour difference d > 0 is kept as ceil(d * kKeysPerUnit)
// (at least 1), so that for a tolerance T on the dialog's grid of one
// decimal, key <= T * kKeysPerUnit exactly when d <= T; a tolerance off
// that grid is met within 1 / kKeysPerUnit.
inline constexpr std::uint16_t kKeyExact = 0;        // the colour itself, by the exact rule
inline constexpr std::uint16_t kKeyFar = 0xfffe;     // farther than any tolerance the map serves
inline constexpr std::uint16_t kKeyNone = 0xffff;    // not selected, or no colour (NaN)
inline constexpr double kKeysPerUnit = 600.0;
// The largest tolerance a map tells apart from "farther": 109.2.
inline constexpr double kDifferenceMapMaxTolerance = (kKeyFar - 1) / kKeysPerUnit;

// The key of a selected pixel that is not the colour by the exact rule and
// lies `difference` (CIEDE2000) from it. NaN gives kKeyNone.
std::uint16_t difference_key(double difference);

struct DifferenceMap {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint16_t> keys;  // row by row, width * height
};

// Sizes the map for width x height pixels, all kKeyNone; false (and an empty
// map) when the memory cannot be had.
bool difference_map_start(DifferenceMap &map, std::int32_t width, std::int32_t height);

// The pixels that count for `tolerance` (0: only those of kKeyExact) and
// `min_region` (pixels of 8-connected regions smaller than it do not count),
// and the number of regions they lie in.
struct MapCount {
  std::int64_t pixels = 0;
  std::int64_t regions = 0;
};
MapCount difference_map_count(const DifferenceMap &map, double tolerance,
                              std::int32_t min_region);

// A pixel's colour difference d counts for tolerance T when T > 0 and
// d <= T; with T = 0 only the exact rule counts.
inline bool within_tolerance(double difference, double tolerance) {
  return tolerance > 0.0 && difference <= tolerance;
}

// The CIEDE2000 differences of 8-bit sRGB colours to one colour, each worked
// out once: a scan holds far fewer colours than pixels. A direct-mapped
// table of kMemoSlots colours, so its memory is bounded whatever the image.
inline constexpr std::size_t kMemoSlots = std::size_t{1} << 16;
struct DifferenceMemo8 {
  std::uint8_t colour[3] = {0, 0, 0};
  std::vector<std::uint32_t> tags;  // 0: empty, else the colour's 24 bits + 2^24
  std::vector<double> differences;
};
void difference_memo8_start(DifferenceMemo8 &memo, const std::uint8_t colour[3]);
// The difference of the pixel whose first three bytes are `rgb`.
double difference_memo8(DifferenceMemo8 &memo, const std::uint8_t *rgb);

// The same for colours given as sRGB floats (the sRGB value of a deeper
// layer's pixel, 0 to 1 in range), keyed by their exact bits.
struct DifferenceMemoFloat {
  double colour[3] = {0, 0, 0};
  std::vector<std::uint32_t> tags;  // three words a slot; a slot is empty while
  std::vector<bool> used;           // `used` says so
  std::vector<double> differences;
};
void difference_memo_float_start(DifferenceMemoFloat &memo, const double colour[3]);
// The difference of the colour whose three channels are `rgb`.
double difference_memo_float(DifferenceMemoFloat &memo, const float *rgb);

// The region labelling of the rule's rows, leaving out regions of fewer than
// `min_region` pixels: rows of flags, one byte per pixel, non-zero for a
// pixel that counts by colour. Finished regions are looked at and dropped
// row by row, so its memory stays that of a row.
struct RuleLabeller {
  RegionLabeller labeller;
  std::int32_t min_region = 1;
  std::int64_t flagged = 0;  // pixels fed with a flag set
  MapCount kept;             // regions of min_region pixels or more finished so far
};
void rule_labeller_start(RuleLabeller &l, std::int32_t width, std::int32_t min_region);
void rule_labeller_add(RuleLabeller &l, const std::uint8_t *flags);
MapCount rule_labeller_finish(RuleLabeller &l);
