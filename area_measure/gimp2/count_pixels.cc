// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's pixel count in the host: reads the drawable and the selection
// row by row through pixel regions and counts the pixels of the foreground
// colour that lie inside the selection; for the dialog, the same rows also
// feed the region labeller, which counts the separate regions they form.
// count_with_rule counts the same rows under the tolerance rule: the
// colour difference of each selected pixel to the foreground colour, the
// regions, and the smallest region.

// Pixel regions, gimp_drawable_get/detach and the tile cache are libgimp's
// deprecated 2.x calls, which this plug-in is written against.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "area_measure/gimp2/metrivex.h"

#include <libgimp/gimp.h>

#include <algorithm>
#include <vector>

#include "area_measure/core/colour_rule.h"
#include "area_measure/core/regions.h"

namespace {

// The rows of a drawable inside the image's selection, read through pixel
// regions with a tile cache of one row of tiles of each; each row is handed
// to `each` as (y index from 0, pixels, selection bytes or null).
template <typename Each>
bool read_selected_rows(GimpDrawable *drawable, std::int32_t image_id, int bpp, int *width,
                        int *height, Each each);

// Tiles a stretch of `width` pixels starting at column x touches.
gulong tiles_across(int x, int width) {
  const int tw = static_cast<int>(gimp_tile_width());
  return static_cast<gulong>((x + width - 1) / tw - x / tw + 1);
}

}  // namespace

namespace {

template <typename Each>
bool read_selected_rows(GimpDrawable *drawable, std::int32_t image_id, int bpp, int *width,
                        int *height, Each each) {
  *width = *height = 0;
  if (drawable == nullptr || bpp < 3) return false;
  const gint32 drawable_id = drawable->drawable_id;
  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const bool has_selection = gimp_drawable_mask_bounds(drawable_id, &x1, &y1, &x2, &y2);
  const int w = x2 - x1;
  const int h = y2 - y1;
  if (w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  GimpDrawable *mask = nullptr;
  // The bounds are in the drawable's coordinates, the selection channel in
  // the image's: read the mask where the drawable lies in the image.
  gint offset_x = 0, offset_y = 0;
  if (has_selection) {
    mask = gimp_drawable_get(gimp_image_get_selection(image_id));
    gimp_drawable_offsets(drawable_id, &offset_x, &offset_y);
  }
  // Each row touches one row of tiles of the drawable and one of the mask;
  // with the plug-in's default cache every row would fetch them from the
  // host again. Room for one row of each keeps them for the rows they span.
  gulong ntiles = tiles_across(x1, w);
  if (mask != nullptr) ntiles += tiles_across(x1 + offset_x, w);
  gimp_tile_cache_ntiles(ntiles);
  GimpPixelRgn pixels_rgn;
  gimp_pixel_rgn_init(&pixels_rgn, drawable, x1, y1, w, h, FALSE, FALSE);
  GimpPixelRgn mask_rgn;
  if (mask != nullptr)
    gimp_pixel_rgn_init(&mask_rgn, mask, x1 + offset_x, y1 + offset_y, w, h, FALSE, FALSE);
  auto *row = static_cast<guchar *>(g_malloc(static_cast<gsize>(w) * bpp));
  auto *mask_row = mask != nullptr ? static_cast<guchar *>(g_malloc(w)) : nullptr;
  for (int y = y1; y < y2; ++y) {
    gimp_pixel_rgn_get_row(&pixels_rgn, row, x1, y, w);
    if (mask_row != nullptr)
      gimp_pixel_rgn_get_row(&mask_rgn, mask_row, x1 + offset_x, y + offset_y, w);
    each(y - y1, row, mask_row);
  }
  g_free(mask_row);
  g_free(row);
  if (mask != nullptr) gimp_drawable_detach(mask);
  return true;
}

}  // namespace

PixelCount count_with_rule(GimpDrawable *drawable, std::int32_t image_id, int bpp,
                           const ToleranceSettings &rule, DifferenceMap *map, bool *mapped) {
  PixelCount out;
  if (mapped != nullptr) *mapped = false;
  if (drawable == nullptr || bpp < 3) return out;

  GimpRGB foreground;
  gimp_context_get_foreground(&foreground);
  guchar fg[3] = {0, 0, 0};
  gimp_rgb_get_uchar(&foreground, &fg[0], &fg[1], &fg[2]);

  // Scripts: the exact rule at tolerance 0, the core's rule above. The
  // dialog: the exact rule, then for every other selected pixel its key,
  // kept for the dialog's edits.
  const bool keyed = map != nullptr;
  KeyMemo8 memo;
  if (keyed && !key_memo8_start(memo, fg)) return out;
  ColourRule colour_rule;
  const bool tolerant = !keyed && rule.tolerance > 0.0;
  if (tolerant && !colour_rule_start8(colour_rule, fg, 1, rule.tolerance)) return out;
  const std::uint16_t limit = difference_key_limit(rule.tolerance);

  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  gimp_drawable_mask_bounds(drawable->drawable_id, &x1, &y1, &x2, &y2);
  const bool keep_keys =
      keyed && x2 > x1 && y2 > y1 && difference_map_start(*map, x2 - x1, y2 - y1);
  if (mapped != nullptr) *mapped = keep_keys;

  RegionLabeller labeller;
  std::vector<std::uint8_t> hits;
  std::vector<std::uint32_t> classes;
  std::vector<std::uint16_t> keys;
  int w = 0, h = 0;
  read_selected_rows(
      drawable, image_id, bpp, &w, &h, [&](int y, const guchar *row, const guchar *mask_row) {
        if (y == 0) {
          region_labeller_start(labeller, w, RegionKeep::kCount, rule.min_region, 1);
          hits.resize(w);
          classes.resize(w);
          keys.resize(w);
        }
        if (tolerant) {
          colour_rule_classify_row8(colour_rule, row, mask_row, w, bpp, 3, classes.data(), nullptr);
          colour_rule_flags(classes.data(), w, hits.data());
        } else {
          count_row_matches(row, mask_row, w, PixelLayout{bpp, 3, {}}, fg, hits.data());
        }
        if (keyed) {
          for (int x = 0; x < w; ++x) {
            std::uint16_t key = kKeyExact;
            if (!hits[x])
              key = mask_row == nullptr || mask_row[x] != 0
                        ? key_memo8(memo, row + static_cast<std::ptrdiff_t>(bpp) * x)
                        : kKeyNone;
            keys[x] = key;
            hits[x] = key <= limit;
          }
          if (keep_keys)
            std::copy(keys.begin(), keys.end(),
                      map->keys.begin() + static_cast<std::ptrdiff_t>(w) * y);
        }
        region_labeller_add_flags(labeller, hits.data());
      });
  if (w > 0) {
    region_labeller_finish(labeller);
    out.pixels = labeller.class_pixels[1];
    out.regions = labeller.regions;
  }
  return out;
}

std::int64_t count_matching_pixels(GimpDrawable *drawable, std::int32_t image_id, int bpp,
                                   std::int64_t *regions) {
  if (regions != nullptr) *regions = 0;
  if (drawable == nullptr || bpp < 3) return 0;

  GimpRGB foreground;
  gimp_context_get_foreground(&foreground);
  guchar fg[3] = {0, 0, 0};
  gimp_rgb_get_uchar(&foreground, &fg[0], &fg[1], &fg[2]);

  // Asked for regions, each row's counted pixels are marked and labelled as
  // the row goes by: one row of marks, and the labeller's row of runs.
  RegionLabeller labeller;
  std::vector<guchar> hits;
  std::int64_t count = 0;
  int w = 0, h = 0;
  // A selection that misses the drawable reads no rows and counts nothing.
  const bool read = read_selected_rows(
      drawable, image_id, bpp, &w, &h, [&](int y, const guchar *row, const guchar *mask_row) {
        if (regions != nullptr && y == 0) {
          region_labeller_start(labeller, w, RegionKeep::kCount);
          hits.resize(w);
        }
        guchar *marks = regions != nullptr ? hits.data() : nullptr;
        count += count_row_matches(row, mask_row, w, PixelLayout{bpp, 3, {}}, fg, marks);
        if (marks != nullptr) region_labeller_add_flags(labeller, marks);
      });
  if (read && regions != nullptr) {
    region_labeller_finish(labeller);
    *regions = labeller.regions;
  }
  return count;
}
