// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: metrivex's region labelling against a plain flood fill. The
// input's first byte gives the width (1 to 64), the second the number of
// classes (1 to 4, bits 0-1), how rows are fed (bit 2: class ids, or 0/1
// flags when there is one class) and the smallest region that counts (bits
// 3-5: 1 to 8 pixels), the rest one pixel a byte, row after row (a partial
// last row is dropped; at most 64 rows): the byte modulo classes + 1 is the
// pixel's class, 0 for none. Checked for every input:
// - the labeller's regions are the flood fill's of at least the smallest
//   size, in the same order (the raster order of their first pixels), with
//   the same class, pixel count, first pixel, bounding box and coordinate
//   sums;
// - each class's totals are the pixels and the number of those regions;
// - counting only gives the same number of regions and totals and keeps
//   none;
// - the centres are the sums' means plus one half.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "area_measure/core/regions.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/flood_fill.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  const int w = data[0] % 64 + 1;
  const int classes = (data[1] & 3) + 1;
  const bool flags = classes == 1 && (data[1] & 4) != 0;
  const std::int64_t min = ((data[1] >> 3) & 7) + 1;
  const std::size_t pixels = size - 2;
  const int h = static_cast<int>(std::min<std::size_t>(pixels / static_cast<std::size_t>(w), 64));
  std::vector<std::uint32_t> cells(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = data[2 + i] % static_cast<unsigned>(classes + 1);

  std::vector<RegionStats> want;
  std::vector<std::int64_t> pixels_of(static_cast<std::size_t>(classes) + 1, 0),
      regions_of(pixels_of);
  for (const RegionStats &r : flood_fill_regions(cells, w, h)) {
    if (r.pixels < min) continue;
    want.push_back(r);
    pixels_of[r.class_id] += r.pixels;
    ++regions_of[r.class_id];
  }

  RegionLabeller kept, counted;
  const auto n_classes = static_cast<std::uint32_t>(classes);
  region_labeller_start(kept, w, RegionKeep::kKeep, min, n_classes);
  region_labeller_start(counted, w, RegionKeep::kCount, min, n_classes);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    const std::uint32_t *classes_row = cells.data() + static_cast<std::size_t>(y) * w;
    if (flags) {
      // Flags are any non-zero byte, not only 1.
      for (int x = 0; x < w; ++x)
        row[static_cast<std::size_t>(x)] =
            classes_row[x] ? data[2 + static_cast<std::size_t>(y) * w + x] | 1 : 0;
      FUZZ_CHECK(region_labeller_add_flags(kept, row.data()), "row %d refused", y);
    } else {
      FUZZ_CHECK(region_labeller_add_classes(kept, classes_row), "row %d refused", y);
    }
    FUZZ_CHECK(region_labeller_add_classes(counted, classes_row), "row %d refused", y);
  }
  region_labeller_finish(kept);
  region_labeller_finish(counted);

  FUZZ_CHECK(kept.finished.size() == want.size(), "%zu regions, the flood fill finds %zu",
             kept.finished.size(), want.size());
  FUZZ_CHECK(kept.regions == static_cast<std::int64_t>(want.size()), "count %lld, expected %zu",
             static_cast<long long>(kept.regions), want.size());
  FUZZ_CHECK(counted.regions == kept.regions && counted.finished.empty(),
             "counting only: %lld regions, %zu kept", static_cast<long long>(counted.regions),
             counted.finished.size());
  for (int k = 1; k <= classes; ++k) {
    const auto at = static_cast<std::size_t>(k);
    FUZZ_CHECK(
        kept.class_pixels[at] == pixels_of[at] && kept.class_regions[at] == regions_of[at] &&
            counted.class_pixels[at] == pixels_of[at] &&
            counted.class_regions[at] == regions_of[at],
        "class %d: %lld px in %lld regions (counting only %lld in %lld), expected %lld in %lld", k,
        static_cast<long long>(kept.class_pixels[at]),
        static_cast<long long>(kept.class_regions[at]),
        static_cast<long long>(counted.class_pixels[at]),
        static_cast<long long>(counted.class_regions[at]), static_cast<long long>(pixels_of[at]),
        static_cast<long long>(regions_of[at]));
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    const RegionStats &g = kept.finished[i], &e = want[i];
    FUZZ_CHECK(g.class_id == e.class_id && g.pixels == e.pixels && g.first == e.first &&
                   g.left == e.left && g.top == e.top && g.right == e.right &&
                   g.bottom == e.bottom && g.sum_x == e.sum_x && g.sum_y == e.sum_y,
               "region %zu: class %u, %lld px, first %lld, box %d,%d..%d,%d, sums %lld,%lld; "
               "expected class %u, %lld px, first %lld, box %d,%d..%d,%d, sums %lld,%lld",
               i + 1, g.class_id, static_cast<long long>(g.pixels), static_cast<long long>(g.first),
               g.left, g.top, g.right, g.bottom, static_cast<long long>(g.sum_x),
               static_cast<long long>(g.sum_y), e.class_id, static_cast<long long>(e.pixels),
               static_cast<long long>(e.first), e.left, e.top, e.right, e.bottom,
               static_cast<long long>(e.sum_x), static_cast<long long>(e.sum_y));
    const double cx = (static_cast<double>(e.sum_x) + 0.5 * e.pixels) / e.pixels;
    const double cy = (static_cast<double>(e.sum_y) + 0.5 * e.pixels) / e.pixels;
    FUZZ_CHECK(region_centre_x(g) == cx && region_centre_y(g) == cy,
               "region %zu: centre %g,%g, expected %g,%g", i + 1, region_centre_x(g),
               region_centre_y(g), cx, cy);
  }
  return 0;
}
