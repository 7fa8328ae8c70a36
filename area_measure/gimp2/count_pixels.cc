// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's pixel count in the host: reads the drawable and the selection
// row by row through pixel regions and counts the pixels of the foreground
// colour that lie inside the selection; for the dialog, the same rows also
// feed the region labeller, which counts the separate regions they form.

// Pixel regions, gimp_drawable_get/detach and the tile cache are libgimp's
// deprecated 2.x calls, which this plug-in is written against.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "area_measure/gimp2/metrivex.h"

#include <libgimp/gimp.h>

#include "area_measure/core/regions.h"

namespace {

// Tiles a stretch of `width` pixels starting at column x touches.
gulong tiles_across(int x, int width) {
  const int tw = static_cast<int>(gimp_tile_width());
  return static_cast<gulong>((x + width - 1) / tw - x / tw + 1);
}

}  // namespace

std::int64_t count_matching_pixels(GimpDrawable *drawable, std::int32_t image_id,
                                   int bpp, std::int64_t *regions) {
  if (regions != nullptr) *regions = 0;
  if (drawable == nullptr || bpp < 3) return 0;
  const gint32 drawable_id = drawable->drawable_id;

  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const bool has_selection =
      gimp_drawable_mask_bounds(drawable_id, &x1, &y1, &x2, &y2);
  const int w = x2 - x1;
  const int h = y2 - y1;
  if (w <= 0 || h <= 0) return 0;  // a selection that misses the drawable

  GimpDrawable *mask = nullptr;
  // The bounds are in the drawable's coordinates, the selection channel in
  // the image's: read the mask where the drawable lies in the image.
  gint offset_x = 0, offset_y = 0;
  if (has_selection) {
    mask = gimp_drawable_get(gimp_image_get_selection(image_id));
    gimp_drawable_offsets(drawable_id, &offset_x, &offset_y);
  }

  GimpRGB foreground;
  gimp_context_get_foreground(&foreground);
  guchar r = 0, g = 0, b = 0;
  gimp_rgb_get_uchar(&foreground, &r, &g, &b);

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
    gimp_pixel_rgn_init(&mask_rgn, mask, x1 + offset_x, y1 + offset_y, w, h,
                        FALSE, FALSE);

  auto *row = static_cast<guchar *>(g_malloc(static_cast<gsize>(w) * bpp));
  auto *mask_row = mask != nullptr ? static_cast<guchar *>(g_malloc(w)) : nullptr;

  // Asked for regions, each row's counted pixels are marked and labelled as
  // the row goes by: one row of marks, and the labeller's row of runs.
  RegionLabeller labeller;
  guchar *hits = nullptr;
  if (regions != nullptr) {
    region_labeller_start(labeller, w, RegionKeep::Count);
    hits = static_cast<guchar *>(g_malloc(w));
  }

  std::int64_t count = 0;
  for (int y = y1; y < y2; ++y) {
    gimp_pixel_rgn_get_row(&pixels_rgn, row, x1, y, w);
    if (mask_row != nullptr)
      gimp_pixel_rgn_get_row(&mask_rgn, mask_row, x1 + offset_x, y + offset_y, w);
    if (hits == nullptr) {
      count += count_row_matches(row, mask_row, w, bpp, r, g, b);
    } else {
      count += mark_row_matches(row, mask_row, w, bpp, r, g, b, hits);
      region_labeller_add_flags(labeller, hits);
    }
  }
  if (regions != nullptr) {
    region_labeller_finish(labeller);
    *regions = labeller.regions;
  }

  g_free(hits);
  g_free(mask_row);
  g_free(row);
  if (mask != nullptr) gimp_drawable_detach(mask);
  return count;
}
