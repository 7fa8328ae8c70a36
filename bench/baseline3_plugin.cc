// SPDX-License-Identifier: GPL-3.0-or-later
// bench_blenvex3_baseline: GIMP 3 plug-ins of the benchmark's own.
//
//   plug-in-bench-blenvex-baseline IMAGE DRAWABLES: everything blenvex does
//     on the host side and nothing else: the same undo group and progress,
//     for each drawable the same selection bounds, format, strips of rows
//     read from its buffer (with the rows and columns around them) and
//     written unchanged to its shadow, in the same order and with the same
//     bound on GEGL's tile cache, then the merge with undo and the update. Timing blenvex against
//     it shows what the smoothing costs on top of the host's transfers and merge.
//   plug-in-bench-blenvex-fill IMAGE DRAWABLES PATTERN: fills each drawable
//     with a test picture in its own format: 0, pixel art (a checkerboard of
//     24-pixel squares rotated by 23 degrees without interpolation, so every
//     edge is a staircase); 1, two-colour noise (every pixel black or white).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <libgimp/gimp.h>

#include "gimp3_plugin/gimp3_plugin.h"

namespace {

constexpr char kBaseline[] = "plug-in-bench-blenvex-baseline";
constexpr char kFill[] = "plug-in-bench-blenvex-fill";
constexpr int kStrip = 256;

// As blenvex: half floats travel as float.
const Babl *work_format(const Babl *own) {
  std::string encoding = babl_format_get_encoding(own);
  const std::size_t at = encoding.rfind("half");
  if (at == std::string::npos) return own;
  encoding.replace(at, 4, "float");
  return babl_format_with_space(encoding.c_str(), babl_format_get_space(own));
}

void copy_through_shadow(GimpDrawable *d) {
  gint x = 0, y = 0, w = 0, h = 0;
  if (!gimp_drawable_mask_intersect(d, &x, &y, &w, &h) || w <= 0 || h <= 0) return;
  const Babl *format = work_format(gimp_drawable_get_format(d));
  const int bpp = babl_format_get_bytes_per_pixel(format);
  const int width = gimp_drawable_get_width(d);
  const int cx0 = std::max(x - 1, 0), cx1 = std::min(x + w + 1, width), span = cx1 - cx0;
  // The same row size as blenvex's padded rows.
  const std::size_t stride = static_cast<std::size_t>(span + 2) * bpp + 64;
  const std::size_t out_stride = static_cast<std::size_t>(w) * bpp;
  // Two of each, and the transfers in blenvex's order: read strip 0, then
  // for each strip k write k - 1 and read k + 1.
  std::vector<unsigned char> source[2], output[2];
  for (int k = 0; k < 2; ++k) {
    source[k].resize(stride * (kStrip + 2));
    output[k].resize(out_stride * kStrip);
  }
  // blenvex's bound on GEGL's tile cache, so that tiles travel to the host
  // at the same moments.
  const guint64 cache_bytes = guint64{4} * static_cast<guint64>(kStrip + 2 + 2 * 64) * stride;
  g_object_set(gegl_config(), "tile-cache-size", cache_bytes, nullptr);
  GeglBuffer *src = gimp_drawable_get_buffer(d);
  GeglBuffer *dst = gimp_drawable_get_shadow_buffer(d);
  const int last = y + h - 1;
  const int strips = (h + kStrip - 1) / kStrip;
  auto top_of = [&](int k) { return y + k * kStrip; };
  auto rows_of = [&](int k) { return std::min(kStrip, last - top_of(k) + 1); };
  auto lo_of = [&](int k) { return std::max(top_of(k) - 1, y); };
  auto read = [&](int k) {
    const int lo = lo_of(k), hi = std::min(top_of(k) + rows_of(k), last);
    const GeglRectangle in = {cx0, lo, span, hi - lo + 1};
    gegl_buffer_get(src, &in, 1.0, format, source[k % 2].data() + bpp, static_cast<gint>(stride),
                    GEGL_ABYSS_NONE);
  };
  auto copy = [&](int k) {
    for (int r = 0; r < rows_of(k); ++r)
      std::memcpy(output[k % 2].data() + out_stride * r,
                  source[k % 2].data() + stride * (top_of(k) + r - lo_of(k)) +
                      static_cast<std::size_t>(x - cx0 + 1) * bpp,
                  out_stride);
  };
  auto write = [&](int k) {
    const GeglRectangle out = {x, top_of(k), w, rows_of(k)};
    gegl_buffer_set(dst, &out, 0, format, output[k % 2].data(), GEGL_AUTO_ROWSTRIDE);
    gimp_progress_update(static_cast<double>(top_of(k) + rows_of(k) - y) / h);
  };
  read(0);
  for (int k = 0; k < strips; ++k) {
    copy(k);
    if (k > 0) write(k - 1);
    if (k + 1 < strips) read(k + 1);
  }
  write(strips - 1);
  g_object_unref(src);
  g_object_unref(dst);
  gimp_drawable_merge_shadow(d, TRUE);
  gimp_drawable_update(d, x, y, w, h);
}

void fill(GimpDrawable *d, int pattern) {
  const int w = gimp_drawable_get_width(d), h = gimp_drawable_get_height(d);
  const Babl *own = gimp_drawable_get_format(d);
  const Babl *rgba = babl_format_with_space("R'G'B'A float", babl_format_get_space(own));
  GeglBuffer *buf = gimp_drawable_get_buffer(d);
  std::vector<float> strip(static_cast<std::size_t>(w) * kStrip * 4);
  std::mt19937 rng(12345);
  const double a = 23.0 * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  for (int top = 0; top < h; top += kStrip) {
    const int rows = std::min(kStrip, h - top);
    for (int r = 0; r < rows; ++r)
      for (int x = 0; x < w; ++x) {
        const int yy = top + r;
        bool white;
        if (pattern == 0) {
          const double u = x * c + yy * s, v = -x * s + yy * c;
          white = ((static_cast<long>(std::floor(u / 24)) + static_cast<long>(std::floor(v / 24))) &
                   1) != 0;
        } else {
          white = (rng() & 1) != 0;
        }
        float *p = strip.data() + (static_cast<std::size_t>(r) * w + x) * 4;
        p[0] = p[1] = p[2] = white ? 1.0f : 0.0f;
        p[3] = 1.0f;
      }
    const GeglRectangle rect = {0, top, w, rows};
    gegl_buffer_set(buf, &rect, 0, rgba, strip.data(), GEGL_AUTO_ROWSTRIDE);
  }
  g_object_unref(buf);
  gimp_drawable_update(d, 0, 0, w, h);
}

GimpValueArray *run(GimpProcedure *procedure, GimpRunMode, GimpImage *image,
                    GimpDrawable **drawables, GimpProcedureConfig *config, gpointer) {
  const bool baseline = std::string(gimp_procedure_get_name(procedure)) == kBaseline;
  if (baseline) {
    gimp_image_undo_group_start(image);
    gimp_progress_init("Blenvexing...");
    for (int k = 0; drawables[k] != nullptr; ++k) copy_through_shadow(drawables[k]);
    gimp_progress_update(1.0);
    gimp_image_undo_group_end(image);
  } else {
    gint pattern = 0;
    g_object_get(config, "pattern", &pattern, nullptr);
    for (int k = 0; drawables[k] != nullptr; ++k) fill(drawables[k], pattern);
  }
  return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
}

}  // namespace

static GList *baseline_query_procedures(GimpPlugIn *) {
  return g_list_append(g_list_append(nullptr, g_strdup(kBaseline)), g_strdup(kFill));
}

static GimpProcedure *baseline_create_procedure(GimpPlugIn *plug_in, const gchar *name) {
  GimpProcedure *p = gimp3_plugin_helper_procedure(
      plug_in, name, run, "RGB*, GRAY*", "Benchmark helper for blenvex", "Benchmark only.", "2026");
  if (std::string(name) == kFill)
    gimp_procedure_add_int_argument(p, "pattern", "Pattern", "0 pixel art, 1 noise", 0, 1, 0,
                                    G_PARAM_READWRITE);
  return p;
}

GIMP3_PLUG_IN(baseline_query_procedures, baseline_create_procedure, gimp3_plugin_no_catalogues)
