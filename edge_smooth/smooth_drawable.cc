// The row-window driver: streams one drawable through a window of three
// padded source rows, smooths the selection bounds row by row into the
// shadow buffer, then merges the shadow with undo and updates the bounds.

// Pixel regions, gimp_drawable_flush and gimp_drawable_mask_bounds are
// deprecated in libgimp 2.10 but are the interface this plug-in uses.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cstring>
#include <utility>

#include <libgimp/gimp.h>

#include "edge_smooth/edge_smooth.h"

namespace {

// Reads row y of the drawable into a padded buffer: W pixels at byte offset
// bpp, then the edge pixels repeated into the two pads.
void read_padded_row(GimpPixelRgn *src, guchar *buf, int width, int bpp, int y) {
  gimp_pixel_rgn_get_row(src, buf + bpp, 0, y, width);
  std::memcpy(buf, buf + bpp, bpp);
  std::memcpy(buf + static_cast<std::size_t>(width + 1) * bpp,
              buf + static_cast<std::size_t>(width) * bpp, bpp);
}

}  // namespace

void smooth_drawable(GimpDrawable *drawable) {
  const gint32 id = drawable->drawable_id;
  const int width = static_cast<int>(drawable->width);
  const int height = static_cast<int>(drawable->height);
  const int bpp = static_cast<int>(drawable->bpp);

  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  gimp_drawable_mask_bounds(id, &x1, &y1, &x2, &y2);

  RowWindow win;
  win.bpp = bpp;
  win.has_alpha = gimp_drawable_has_alpha(id);

  GimpPixelRgn src, dst;
  gimp_pixel_rgn_init(&src, drawable, 0, 0, width, height, FALSE, FALSE);
  gimp_pixel_rgn_init(&dst, drawable, 0, 0, width, height, TRUE, TRUE);

  const std::size_t row_bytes = padded_row_bytes(width, bpp);
  win.above = static_cast<std::uint8_t *>(g_malloc0(row_bytes));
  win.current = static_cast<std::uint8_t *>(g_malloc0(row_bytes));
  win.below = static_cast<std::uint8_t *>(g_malloc0(row_bytes));
  win.output = static_cast<std::uint8_t *>(g_malloc0(row_bytes));

  const SmoothRowFn smooth_row = select_smooth_row(bpp, win.has_alpha);

  if (y1 < y2) {
    // The first row of the bounds is its own upper neighbour.
    read_padded_row(&src, win.current, width, bpp, y1);
    std::memcpy(win.above, win.current, row_bytes);
    std::memcpy(win.below, win.current, row_bytes);
  }

  for (int y = y1; y < y2; ++y) {
    std::uint8_t *reused = win.above;
    win.above = win.current;
    win.current = win.below;
    win.below = reused;
    // The last row of the bounds is its own lower neighbour.
    read_padded_row(&src, win.below, width, bpp, y + 1 < y2 ? y + 1 : y2 - 1);

    std::uint8_t *out = win.output + static_cast<std::size_t>(x1) * bpp;
    smooth_row(win.above, win.current, win.below, x1, x2, out);
    gimp_pixel_rgn_set_row(&dst, out, x1, y, x2 - x1);

    if ((y & 31) == 0)
      gimp_progress_update(static_cast<gdouble>(y - y1) / (y2 - y1));
  }
  gimp_progress_update(1.0);

  gimp_drawable_flush(drawable);
  gimp_drawable_merge_shadow(id, TRUE);
  gimp_drawable_update(id, x1, y1, x2 - x1, y2 - y1);

  g_free(win.above);
  g_free(win.current);
  g_free(win.below);
  g_free(win.output);
}
