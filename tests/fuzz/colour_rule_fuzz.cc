// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: metrivex's colour tolerance against the plain rule. The
// input's first byte gives the number of legend colours (1 to 4, bits 0-1)
// and the smallest region (bits 2-4: 1 to 8 pixels), the second the
// tolerance (the byte divided by 4: 0 to 63.75), then 3 bytes for each
// legend colour, then the pixels, 3 bytes each, in rows of 16 (a partial
// last row is dropped; at most 32 rows). Checked for every input:
// - each pixel's class from the 8-bit row function, as RGB and as RGBA,
//   is the plain rule's: the nearest colour by CIEDE2000 within the
//   tolerance, the first on a tie, none beyond it (at 0: the exact colour);
//   and the counts per colour add up;
// - the same pixels as 16-bit samples (v * 257) and as floats (v / 255)
//   get the same classes;
// - the grey of each pixel's first byte, read as a grey row, is classed
//   as the plain rule classes that grey;
// - the classes labelled with the smallest region give the flood fill's
//   regions of at least that size and their totals.
#include <cstdint>
#include <cstring>
#include <vector>

#include "area_measure/core/colour_rule.h"
#include "area_measure/core/regions.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/flood_fill.h"
#include "tests/support/nearest_colour.h"

namespace {

std::uint32_t plain(const std::vector<Lab> &legend, const std::vector<std::uint8_t> &rgb, double t,
                    std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return plain_nearest_class(legend, t, r / 255.0, g / 255.0, b / 255.0, [&](std::size_t k) {
    return rgb[3 * k] == r && rgb[3 * k + 1] == g && rgb[3 * k + 2] == b;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  const int n = (data[0] & 3) + 1;
  const std::int64_t min = ((data[0] >> 2) & 7) + 1;
  const double t = data[1] / 4.0;
  const std::size_t head = 2 + 3 * static_cast<std::size_t>(n);
  if (size < head) return 0;
  const std::vector<std::uint8_t> rgb(data + 2, data + head);
  constexpr int w = 16;
  const int h = static_cast<int>(std::min<std::size_t>((size - head) / (3 * w), 32));
  if (h == 0) return 0;
  std::vector<Lab> legend;
  for (int k = 0; k < n; ++k)
    legend.push_back(
        lab_from_srgb(rgb[3 * k] / 255.0, rgb[3 * k + 1] / 255.0, rgb[3 * k + 2] / 255.0));

  ColourRule rule, rule16, rulef, rule_grey;
  FUZZ_CHECK(colour_rule_start8(rule, rgb.data(), n, t) &&
                 colour_rule_start8(rule16, rgb.data(), n, t) &&
                 colour_rule_start8(rulef, rgb.data(), n, t) &&
                 colour_rule_start8(rule_grey, rgb.data(), n, t),
             "the rule did not start");
  RegionLabeller labeller;
  region_labeller_start(labeller, w, RegionKeep::kKeep, min, static_cast<std::uint32_t>(n));
  std::vector<std::uint32_t> cells;
  std::vector<std::int64_t> want_counts(static_cast<std::size_t>(n), 0), counts(want_counts);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t *row = data + head + static_cast<std::size_t>(3 * w) * y;
    std::uint8_t rgba[4 * w], grey[w];
    std::uint16_t deep[3 * w];
    float flt[3 * w];
    for (int j = 0; j < w; ++j) {
      std::memcpy(rgba + 4 * j, row + 3 * j, 3);
      rgba[4 * j + 3] = static_cast<std::uint8_t>(j * 37);
      grey[j] = row[3 * j];
      for (int c = 0; c < 3; ++c) {
        deep[3 * j + c] = static_cast<std::uint16_t>(row[3 * j + c] * 257);
        flt[3 * j + c] = static_cast<float>(row[3 * j + c] / 255.0);
      }
    }
    std::uint32_t c3[w], c4[w], c16[w], cf[w], cg[w];
    const std::int64_t any =
        colour_rule_classify_row8(rule, row, nullptr, w, 3, 3, c3, counts.data());
    colour_rule_classify_row8(rule, rgba, nullptr, w, 4, 3, c4, nullptr);
    colour_rule_classify_row16(rule16, deep, nullptr, w, 3, 3, c16, nullptr);
    colour_rule_classify_row_float(rulef, flt, nullptr, w, 3, 3, cf, nullptr);
    colour_rule_classify_row8(rule_grey, grey, nullptr, w, 1, 1, cg, nullptr);
    std::int64_t want_any = 0;
    for (int j = 0; j < w; ++j) {
      const std::uint8_t *p = row + 3 * j;
      const std::uint32_t want = plain(legend, rgb, t, p[0], p[1], p[2]);
      FUZZ_CHECK(c3[j] == want && c4[j] == want,
                 "pixel %d,%d (%u,%u,%u): class %u (RGBA %u), the plain rule %u", j, y, p[0], p[1],
                 p[2], c3[j], c4[j], want);
      // A float of v / 255 is not exactly v / 255, so at tolerance 0 it is
      // no 8-bit colour's; above 0 the difference is far below any margin.
      FUZZ_CHECK(c16[j] == want && (t == 0 ? cf[j] == 0 || cf[j] == want : cf[j] == want),
                 "pixel %d,%d: 16-bit class %u, float %u, 8-bit %u", j, y, c16[j], cf[j], want);
      const std::uint32_t want_grey = plain(legend, rgb, t, p[0], p[0], p[0]);
      FUZZ_CHECK(cg[j] == want_grey, "grey %u at %d,%d: class %u, the plain rule %u", p[0], j, y,
                 cg[j], want_grey);
      if (want != 0) {
        ++want_counts[want - 1];
        ++want_any;
      }
      cells.push_back(want);
    }
    FUZZ_CHECK(any == want_any, "row %d: %lld pixels of a class, expected %lld", y,
               static_cast<long long>(any), static_cast<long long>(want_any));
    region_labeller_add_classes(labeller, c3);
  }
  for (int k = 0; k < n; ++k)
    FUZZ_CHECK(counts[k] == want_counts[k], "colour %d: %lld pixels, expected %lld", k + 1,
               static_cast<long long>(counts[k]), static_cast<long long>(want_counts[k]));
  region_labeller_finish(labeller);
  std::vector<std::int64_t> pixels_of(static_cast<std::size_t>(n) + 1, 0);
  std::size_t kept = 0;
  for (const RegionStats &r : flood_fill_regions(cells, w, h)) {
    if (r.pixels < min) continue;
    FUZZ_CHECK(kept < labeller.finished.size() && labeller.finished[kept].pixels == r.pixels &&
                   labeller.finished[kept].first == r.first &&
                   labeller.finished[kept].class_id == r.class_id,
               "region %zu unlike the flood fill's (%lld px at %lld)", kept + 1,
               static_cast<long long>(r.pixels), static_cast<long long>(r.first));
    ++kept;
    pixels_of[r.class_id] += r.pixels;
  }
  FUZZ_CHECK(kept == labeller.finished.size(), "%zu regions, the flood fill keeps %zu",
             labeller.finished.size(), kept);
  for (int k = 1; k <= n; ++k)
    FUZZ_CHECK(labeller.class_pixels[static_cast<std::size_t>(k)] ==
                   pixels_of[static_cast<std::size_t>(k)],
               "colour %d: %lld pixels in regions kept, expected %lld", k,
               static_cast<long long>(labeller.class_pixels[static_cast<std::size_t>(k)]),
               static_cast<long long>(pixels_of[static_cast<std::size_t>(k)]));
  return 0;
}
