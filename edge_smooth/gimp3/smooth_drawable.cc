// SPDX-License-Identifier: GPL-3.0-or-later
// The strip driver of blenvex in GIMP 3: streams one drawable's selection
// bounds through the pixel rule in strips of rows, in the drawable's own
// format, from its buffer into its shadow buffer, then merges the shadow with
// undo and updates the bounds.
//
// The window is that of the GIMP 2.10 driver: vertically the rows are clamped
// to the selection bounds (the first row of the bounds is its own upper
// neighbour, the last its own lower one), horizontally the neighbours are the
// drawable's real pixels, also outside the bounds, with the edge pixel
// repeated beyond the drawable's edges. Each strip reads its rows plus the
// one above and below it, so memory depends on the width and the strip
// height, never on the drawable's height.
//
// Most of a pass is the host's transfers. On a machine with more than one
// core, each strip is smoothed on a worker thread while this thread, the
// only one that calls libgimp or touches the GeglBuffers, writes the strip
// before it and reads the one after it. The pixels read and written, and
// their order, are the same either way.
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "edge_smooth/babl/rule_format.h"
#include "edge_smooth/gimp3/blenvex.h"

bool blenvex_format_supported(const Babl *format) {
  return rule_format_for(format).smooth_row != nullptr;
}

bool smooth_drawable(GimpDrawable *drawable, double progress_from, double progress_to,
                     int strip_rows, bool use_worker) {
  gint x = 0, y = 0, w = 0, h = 0;
  if (!gimp_drawable_mask_intersect(drawable, &x, &y, &w, &h) || w <= 0 || h <= 0) return false;
  // The drawable's own format, half floats read and written as float.
  const RuleFormat rule = rule_format_for(gimp_drawable_get_format(drawable));
  if (rule.smooth_row == nullptr) return false;
  const Babl *format = rule.work.format;
  const int bpp = rule.work.bytes;
  const int width = gimp_drawable_get_width(drawable);
  strip_rows = std::max(strip_rows, 1);

  // Columns read: the bounds and one real neighbour on each side where the
  // drawable has one. Column c sits at padded index c - cx0 + 1.
  const int cx0 = std::max(x - 1, 0);
  const int cx1 = std::min(x + w + 1, width);
  const int span = cx1 - cx0;
  const std::size_t stride = padded_row_bytes(span, bpp);
  const std::size_t out_stride = static_cast<std::size_t>(w) * bpp;
  const int last = y + h - 1;
  const int strips = (h + strip_rows - 1) / strip_rows;
  // Two of each, so that one strip can be smoothed while the next is read
  // and the one before written.
  std::vector<std::uint8_t> source[2], output[2];
  for (int k = 0; k < 2; ++k) {
    source[k].resize(stride * static_cast<std::size_t>(strip_rows + 2));
    output[k].resize(out_stride * static_cast<std::size_t>(strip_rows));
  }

  // GEGL keeps the tiles the plug-in reads from the host, and the shadow
  // tiles it writes until they are sent, in its tile cache, which libgimp
  // sizes from GIMP's own (often gigabytes): left so, the plug-in's memory
  // would grow with the drawable. Bounded to a few strips' worth of rows
  // (64-row tiles included), dirty tiles go to the host as they leave the
  // cache and memory depends on the width only.
  // The size is the process's, so it is put back when the pass is done.
  const guint64 cache_bytes = guint64{4} * static_cast<guint64>(strip_rows + 2 + 2 * 64) * stride;
  guint64 cache_was = 0;
  g_object_get(gegl_config(), "tile-cache-size", &cache_was, nullptr);
  g_object_set(gegl_config(), "tile-cache-size", cache_bytes, nullptr);

  GeglBuffer *src = gimp_drawable_get_buffer(drawable);
  GeglBuffer *dst = gimp_drawable_get_shadow_buffer(drawable);
  auto top_of = [&](int k) { return y + k * strip_rows; };
  auto rows_of = [&](int k) { return std::min(strip_rows, last - top_of(k) + 1); };
  // First row held in the source buffer of strip k: the one above the
  // strip, or the strip's own first row at the top of the bounds.
  auto lo_of = [&](int k) { return std::max(top_of(k) - 1, y); };

  auto read = [&](int k) {
    const int lo = lo_of(k), hi = std::min(top_of(k) + rows_of(k), last);
    std::uint8_t *base = source[k % 2].data();
    const GeglRectangle in = {cx0, lo, span, hi - lo + 1};
    gegl_buffer_get(src, &in, 1.0, format, base + bpp, static_cast<gint>(stride), GEGL_ABYSS_NONE);
    for (int r = 0; r <= hi - lo; ++r) {
      std::uint8_t *row = base + stride * r;
      std::memcpy(row, row + bpp, bpp);
      std::memcpy(row + static_cast<std::size_t>(span + 1) * bpp,
                  row + static_cast<std::size_t>(span) * bpp, bpp);
    }
  };
  // Touches only the strip's own buffers, never the host: may run on the
  // worker thread.
  auto smooth = [&](int k) {
    const std::uint8_t *base = source[k % 2].data();
    const int lo = lo_of(k);
    auto row_at = [&](int yy) { return base + stride * (std::clamp(yy, y, last) - lo); };
    for (int r = 0; r < rows_of(k); ++r) {
      const int yy = top_of(k) + r;
      rule.smooth_row(row_at(yy - 1), row_at(yy), row_at(yy + 1), x - cx0, x - cx0 + w,
                      output[k % 2].data() + out_stride * r);
    }
  };
  auto write = [&](int k) {
    const GeglRectangle out = {x, top_of(k), w, rows_of(k)};
    gegl_buffer_set(dst, &out, 0, format, output[k % 2].data(), GEGL_AUTO_ROWSTRIDE);
    gimp_progress_update(progress_from + (progress_to - progress_from) *
                                             (top_of(k) + rows_of(k) - y) / static_cast<double>(h));
  };

  if (use_worker && strips > 1) {
    // The host calls stay on this thread, in the order read 0, then for
    // each strip k: write k - 1 and read k + 1 while strip k is smoothed.
    read(0);
    for (int k = 0; k < strips; ++k) {
      std::thread worker(smooth, k);
      if (k > 0) write(k - 1);
      if (k + 1 < strips) read(k + 1);
      worker.join();
    }
    write(strips - 1);
  } else {
    for (int k = 0; k < strips; ++k) {
      read(k);
      smooth(k);
      write(k);
    }
  }
  // The shadow's tiles reach the host when the buffer is released, so it
  // goes before the merge.
  g_object_unref(src);
  g_object_unref(dst);
  g_object_set(gegl_config(), "tile-cache-size", cache_was, nullptr);
  gimp_drawable_merge_shadow(drawable, TRUE);
  gimp_drawable_update(drawable, x, y, w, h);
  return true;
}
