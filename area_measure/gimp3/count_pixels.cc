// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's pixel count in GIMP 3: reads the drawable and the selection in
// their own formats through GeglBuffers, in strips of rows, and counts the
// selected pixels whose colour channels equal the foreground colour
// converted to the drawable's format. Nothing is squeezed to 8 bits, so the
// count is exact in every integer precision, and a selection value too small
// for 8 bits still selects. Half, float and double channels match within
// kFloatMatchTolerance: babl may convert the colour by another path in the
// host's fill than here, a few units in the last place apart. (Reading the selection in another format costs: an
// 8-bit selection read as "Y float" made the whole call about five times
// slower.) For the dialog, the counted pixels of each row also feed the
// region labeller as the rows go by, which counts the separate regions
// they form.
#include "area_measure/gimp3/metrivex.h"

#include <algorithm>

#include "area_measure/core/regions.h"

namespace {

// A strip holds up to 256 rows (fewer, wide ones, so that it stays within
// about 8 MiB): GIMP 3 hands pixels over faster in tall strips than row by
// row, and the memory stays the same whatever the height.
constexpr int kStripRows = 256;
constexpr gsize kStripBytes = 8u << 20;

int strip_rows(gsize row_bytes) {
  const gsize rows = kStripBytes / std::max<gsize>(row_bytes, 1);
  return static_cast<int>(std::clamp<gsize>(rows, 1, kStripRows));
}

// How to read the selection: its own format when that is one channel of a
// type the core knows, otherwise (never seen in GIMP 3.0) "Y float".
struct MaskRead {
  const Babl *format;
  MaskValue type;
  int bytes;
};

MaskRead mask_read_for(const Babl *own) {
  if (own != nullptr && babl_format_get_n_components(own) == 1) {
    const Babl *type = babl_format_get_type(own, 0);
    const struct {
      const char *name;
      MaskValue value;
    } known[] = {{"u8", MaskValue::U8},     {"u16", MaskValue::U16},
                 {"u32", MaskValue::U32},   {"half", MaskValue::Half},
                 {"float", MaskValue::Float}, {"double", MaskValue::Double}};
    for (const auto &k : known)
      if (type == babl_type(k.name))
        return {own, k.value, babl_format_get_bytes_per_pixel(own)};
  }
  return {babl_format("Y float"), MaskValue::Float, 4};
}

// The floating-point sample type of a format's channels, or false for an
// integer one (compared exactly).
bool float_sample_of(const Babl *format, FloatSample *type) {
  const Babl *t = babl_format_get_type(format, 0);
  if (t == babl_type("half")) *type = FloatSample::Half;
  else if (t == babl_type("float")) *type = FloatSample::Float;
  else if (t == babl_type("double")) *type = FloatSample::Double;
  else return false;
  return true;
}

}  // namespace

std::int64_t count_matching_pixels(GimpImage *image, GimpDrawable *drawable,
                                   std::int64_t *regions) {
  if (regions != nullptr) *regions = 0;
  // Bounds in the drawable's own coordinates: the selection clipped to the
  // drawable, or the whole drawable when nothing is selected.
  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const bool has_selection = gimp_drawable_mask_bounds(drawable, &x1, &y1, &x2, &y2);
  const int w = x2 - x1;
  const int h = y2 - y1;
  if (w <= 0 || h <= 0) return 0;  // a selection that misses the drawable

  const Babl *format = gimp_drawable_get_format(drawable);
  const int pixel_bytes = babl_format_get_bytes_per_pixel(format);
  const int components = babl_format_get_n_components(format);
  const int colour_channels = components - (babl_format_has_alpha(format) ? 1 : 0);
  if (components <= 0 || colour_channels <= 0) return 0;
  const int colour_bytes = pixel_bytes / components * colour_channels;
  FloatSample float_type = FloatSample::Float;
  const bool floating = float_sample_of(format, &float_type);

  // The foreground colour in the drawable's own format: the bytes a pixel
  // painted with it holds.
  std::uint8_t target[64] = {};
  if (pixel_bytes > static_cast<int>(sizeof target)) return 0;
  GeglColor *foreground = gimp_context_get_foreground();
  gegl_color_get_pixel(foreground, format, target);
  g_object_unref(foreground);

  // The selection lies in image coordinates: read it where the drawable
  // lies in the image, so a moved or smaller layer is counted as seen.
  GeglBuffer *mask_buffer = nullptr;
  MaskRead mask_read = {nullptr, MaskValue::U8, 0};
  gint offset_x = 0, offset_y = 0;
  if (has_selection) {
    auto *selection = reinterpret_cast<GimpDrawable *>(gimp_image_get_selection(image));
    mask_buffer = gimp_drawable_get_buffer(selection);
    mask_read = mask_read_for(gimp_drawable_get_format(selection));
    gimp_drawable_get_offsets(drawable, &offset_x, &offset_y);
  }
  GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);

  const gsize row_bytes = static_cast<gsize>(w) * pixel_bytes;
  const gsize mask_row_bytes = static_cast<gsize>(w) * mask_read.bytes;
  const int rows = strip_rows(row_bytes + mask_row_bytes);
  auto *pixels = static_cast<std::uint8_t *>(g_malloc(row_bytes * rows));
  // The selection's strip, and one row of it as bytes, 1 for selected;
  // 8-bit values are tested as they are.
  std::uint8_t *mask = nullptr;
  std::uint8_t *selected = nullptr;
  if (mask_buffer != nullptr) {
    mask = static_cast<std::uint8_t *>(g_malloc(mask_row_bytes * rows));
    if (mask_read.type != MaskValue::U8) selected = static_cast<std::uint8_t *>(g_malloc(w));
  }

  // Asked for regions, each row's counted pixels are marked and labelled as
  // the row goes by: one row of marks, and the labeller's row of runs.
  RegionLabeller labeller;
  std::uint8_t *hits = nullptr;
  if (regions != nullptr) {
    region_labeller_start(labeller, w, RegionKeep::Count);
    hits = static_cast<std::uint8_t *>(g_malloc(w));
  }

  std::int64_t count = 0;
  for (int y = y1; y < y2; y += rows) {
    const int n = std::min(rows, y2 - y);
    const GeglRectangle strip = {x1, y, w, n};
    gegl_buffer_get(buffer, &strip, 1.0, format, pixels, GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    if (mask != nullptr) {
      const GeglRectangle mask_strip = {x1 + offset_x, y + offset_y, w, n};
      gegl_buffer_get(mask_buffer, &mask_strip, 1.0, mask_read.format, mask,
                      GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    }
    for (int r = 0; r < n; ++r) {
      const std::uint8_t *row_mask = nullptr;
      if (mask != nullptr) {
        row_mask = mask + mask_row_bytes * r;
        if (selected != nullptr) {
          mask_row_selected(row_mask, mask_read.type, w, selected);
          row_mask = selected;
        }
      }
      const std::uint8_t *row = pixels + row_bytes * r;
      if (hits == nullptr) {
        count += floating ? count_row_matches_float(row, row_mask, w, pixel_bytes,
                                                    colour_channels, float_type, target)
                          : count_row_matches_format(row, row_mask, w, pixel_bytes,
                                                     colour_bytes, target);
      } else {
        count += floating ? mark_row_matches_float(row, row_mask, w, pixel_bytes,
                                                   colour_channels, float_type, target, hits)
                          : mark_row_matches_format(row, row_mask, w, pixel_bytes,
                                                    colour_bytes, target, hits);
        region_labeller_add_flags(labeller, hits);
      }
    }
  }
  if (regions != nullptr) {
    region_labeller_finish(labeller);
    *regions = labeller.regions;
  }

  g_free(hits);
  g_free(selected);
  g_free(mask);
  g_free(pixels);
  g_object_unref(buffer);
  if (mask_buffer != nullptr) g_object_unref(mask_buffer);
  return count;
}
