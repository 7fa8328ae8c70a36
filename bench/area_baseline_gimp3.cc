// SPDX-License-Identifier: GPL-3.0-or-later
// bench-area-baseline: a GIMP 3 plug-in with two procedures that read what
// metrivex's count must read and count nothing. Over the selection bounds
// "bench-area-baseline" reads the drawable and the selection, each in its
// own format, the selection at the drawable's offsets, through GeglBuffers,
// in the same strips (a row of the host's tiles each, tile_strips), and
// converts the
// foreground colour to the drawable's format as the count does;
// "bench-area-baseline-layer" does the same without the selection, the
// least any count of those bounds must read. Timing "area" against them
// shows what the count costs on top of the host's transfers. Links the same
// libraries as metrivex (libgimpui and GTK 3 too), so that starting either
// costs the same.
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <algorithm>
#include <cstdint>

#include "area_measure/gimp3/tile_strips.h"
#include "gimp3_plugin/gimp3_plugin.h"

namespace {

constexpr char kProcedure[] = "bench-area-baseline";
constexpr char kLayerProcedure[] = "bench-area-baseline-layer";

// The reads of metrivex's count_matching_pixels, without the count, with
// or without the selection's. The bytes are summed into a value the caller
// keeps, so no read is dropped.
std::uint64_t read_like_the_count(GimpImage *image, GimpDrawable *drawable, bool with_selection) {
  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const bool has_selection =
      gimp_drawable_mask_bounds(drawable, &x1, &y1, &x2, &y2) && with_selection;
  const int w = x2 - x1, h = y2 - y1;
  if (w <= 0 || h <= 0) return 0;
  const Babl *format = gimp_drawable_get_format(drawable);
  const int pixel_bytes = babl_format_get_bytes_per_pixel(format);
  std::uint8_t target[64] = {};
  if (pixel_bytes > static_cast<int>(sizeof target)) return 0;
  GeglColor *foreground = gimp_context_get_foreground();
  gegl_color_get_pixel(foreground, format, target);
  g_object_unref(foreground);

  GeglBuffer *mask_buffer = nullptr;
  const Babl *mask_format = nullptr;
  int mask_bytes = 0;
  gint ox = 0, oy = 0;
  if (has_selection) {
    auto *selection = reinterpret_cast<GimpDrawable *>(gimp_image_get_selection(image));
    mask_buffer = gimp_drawable_get_buffer(selection);
    mask_format = gimp_drawable_get_format(selection);
    mask_bytes = babl_format_get_bytes_per_pixel(mask_format);
    gimp_drawable_get_offsets(drawable, &ox, &oy);
  }
  GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
  const gsize row_bytes = static_cast<gsize>(w) * pixel_bytes;
  const gsize mask_row_bytes = static_cast<gsize>(w) * mask_bytes;
  const int tile_rows = static_cast<int>(gimp_tile_height());
  const TileStrips plan =
      tile_strips(y1, y2, tile_rows, row_bytes + mask_row_bytes, kStripMaxBytes);
  const int rows = plan.rows;
  // GEGL's tile cache bounded as the count bounds it.
  guint64 cache_was = 0;
  g_object_get(gegl_config(), "tile-cache-size", &cache_was, nullptr);
  g_object_set(gegl_config(), "tile-cache-size", guint64{plan.cache_bytes}, nullptr);
  auto *pixels = static_cast<std::uint8_t *>(g_malloc(row_bytes * rows));
  auto *mask = mask_buffer != nullptr ? static_cast<std::uint8_t *>(g_malloc(mask_row_bytes * rows))
                                      : nullptr;
  std::uint64_t touched = target[0];
  for (int i = 0; i < plan.count; ++i) {
    const int y = tile_strip_top(plan, i), n = tile_strip_rows(plan, i);
    const GeglRectangle strip = {x1, y, w, n};
    gegl_buffer_get(buffer, &strip, 1.0, format, pixels, GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    touched += pixels[0];
    if (mask != nullptr) {
      const GeglRectangle mask_strip = {x1 + ox, y + oy, w, n};
      gegl_buffer_get(mask_buffer, &mask_strip, 1.0, mask_format, mask, GEGL_AUTO_ROWSTRIDE,
                      GEGL_ABYSS_NONE);
      touched += mask[0];
    }
  }
  g_object_set(gegl_config(), "tile-cache-size", cache_was, nullptr);
  g_free(mask);
  g_free(pixels);
  g_object_unref(buffer);
  if (mask_buffer != nullptr) g_object_unref(mask_buffer);
  return touched;
}

GimpValueArray *baseline_run(GimpProcedure *procedure, GimpRunMode, GimpImage *image,
                             GimpDrawable **drawables, GimpProcedureConfig *, gpointer) {
  if (drawables == nullptr || drawables[0] == nullptr || drawables[1] != nullptr)
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_CALLING_ERROR, nullptr);
  const bool with_selection = g_strcmp0(gimp_procedure_get_name(procedure), kProcedure) == 0;
  volatile std::uint64_t sink = read_like_the_count(image, drawables[0], with_selection);
  (void)sink;
  return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
}

GList *baseline_query_procedures(GimpPlugIn *) {
  return g_list_append(g_list_append(nullptr, g_strdup(kProcedure)), g_strdup(kLayerProcedure));
}

GimpProcedure *baseline_create_procedure(GimpPlugIn *plug_in, const gchar *name) {
  if (g_strcmp0(name, kProcedure) != 0 && g_strcmp0(name, kLayerProcedure) != 0) return nullptr;
  return gimp3_plugin_helper_procedure(plug_in, name, baseline_run, "RGB*",
                                       "Reads what metrivex reads, counts nothing",
                                       "Benchmark baseline for metrivex in GIMP 3.", "2026");
}

}  // namespace

GIMP3_PLUG_IN(baseline_query_procedures, baseline_create_procedure, gimp3_plugin_no_catalogues)
