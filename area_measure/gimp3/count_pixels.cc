// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's pixel count in GIMP 3: reads the drawable and the selection in
// their own formats through GeglBuffers, in strips of rows, and counts the
// selected pixels whose colour channels equal the foreground colour
// converted to the drawable's format. Nothing is squeezed to 8 bits, so the
// count is exact in every integer precision, and a selection value too small
// for 8 bits still selects. Half, float and double channels match within
// kFloatMatchTolerance: babl may convert the colour by another path in the
// host's fill than here, a few units in the last place apart. (Reading the
// selection in another format costs: an 8-bit selection read as "Y float"
// made the whole call about five times slower.)
//
// The host's transfers are most of the time, so the count keeps them few
// and cheap:
// - the strips follow the host's tiles (one row of tiles each, top to
//   bottom: tile_strips.h), so that each tile is asked for once and whole;
// - on a machine with more than one core, each strip of a layer of 32-bit
//   or 64-bit channels is counted on a worker thread while this thread, the
//   only one that calls libgimp or touches the GeglBuffers, reads the next
//   one.
//
// For the dialog, the counted pixels of each row also feed the region
// labeller as the rows are counted, which counts the separate regions they
// form.
#include "area_measure/gimp3/metrivex.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "area_measure/core/colour_rule.h"
#include "area_measure/core/regions.h"
#include "area_measure/gimp3/tile_strips.h"
#include "babl_formats/babl_formats.h"

namespace {

// How to read the selection: its own format when that is one channel of a
// type the core knows, otherwise (never seen in GIMP 3.0) "Y float".
struct MaskRead {
  const Babl *format;
  MaskValue type;
  int bytes;
};

MaskRead mask_read_for(const Babl *own) {
  const PixelFormat mask = pixel_format_of(own);
  const struct {
    SampleType sample;
    MaskValue value;
  } known[] = {{SampleType::kU8, MaskValue::kU8},       {SampleType::kU16, MaskValue::kU16},
               {SampleType::kU32, MaskValue::kU32},     {SampleType::kHalf, MaskValue::kHalf},
               {SampleType::kFloat, MaskValue::kFloat}, {SampleType::kDouble, MaskValue::kDouble}};
  if (mask.channels == 1) {
    for (const auto &k : known)
      if (mask.type == k.sample) return {own, k.value, mask.bytes};
  }
  return {babl_format("Y float"), MaskValue::kFloat, 4};
}

// What a count reads of the selection: its buffer (null when nothing is
// selected), how to read it, and where the drawable lies in the image. The
// selection lies in image coordinates, so it is read at the drawable's
// offsets, and a moved or smaller layer is counted as seen.
struct SelectionRead {
  GeglBuffer *buffer = nullptr;
  MaskRead read = {nullptr, MaskValue::kU8, 0};
  gint offset_x = 0, offset_y = 0;
};

SelectionRead selection_read(GimpImage *image, GimpDrawable *drawable, bool has_selection) {
  SelectionRead s;
  if (!has_selection) return s;
  auto *selection = GIMP_DRAWABLE(gimp_image_get_selection(image));
  s.buffer = gimp_drawable_get_buffer(selection);
  s.read = mask_read_for(gimp_drawable_get_format(selection));
  gimp_drawable_get_offsets(drawable, &s.offset_x, &s.offset_y);
  return s;
}

// The floating-point sample type of a format's channels, or none for an
// integer one (compared exactly).
std::optional<FloatSample> float_sample_of(SampleType type) {
  switch (type) {
    case SampleType::kHalf:
      return FloatSample::kHalf;
    case SampleType::kFloat:
      return FloatSample::kFloat;
    case SampleType::kDouble:
      return FloatSample::kDouble;
    default:
      return std::nullopt;
  }
}

// A drawable's pixels as both counts read them: its format's description,
// its colour channels (all but alpha; 0 for a format without channels) and
// the layout count_row_matches takes.
struct DrawablePixels {
  PixelFormat format;
  int colour_channels = 0;
  PixelLayout layout;
};

DrawablePixels drawable_pixels(const Babl *format) {
  DrawablePixels d;
  d.format = pixel_format_of(format);
  if (d.format.channels <= 0) return d;
  d.colour_channels = d.format.channels - (d.format.has_alpha ? 1 : 0);
  d.layout = {d.format.bytes, d.format.bytes / d.format.channels * d.colour_channels,
              float_sample_of(d.format.type)};
  return d;
}

}  // namespace

std::int64_t count_matching_pixels(GimpImage *image, GimpDrawable *drawable, bool use_worker,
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
  const DrawablePixels own = drawable_pixels(format);
  if (own.colour_channels <= 0) return 0;
  const PixelLayout &layout = own.layout;
  const int pixel_bytes = layout.pixel_bytes, components = own.format.channels;

  // The foreground colour in the drawable's own format: the bytes a pixel
  // painted with it holds.
  std::uint8_t target[64] = {};
  if (pixel_bytes > static_cast<int>(sizeof target)) return 0;
  GeglColor *foreground = gimp_context_get_foreground();
  gegl_color_get_pixel(foreground, format, target);
  g_object_unref(foreground);

  const SelectionRead selection = selection_read(image, drawable, has_selection);
  GeglBuffer *mask_buffer = selection.buffer;
  const MaskRead mask_read = selection.read;
  const gint offset_x = selection.offset_x, offset_y = selection.offset_y;
  GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);

  const gsize row_bytes = static_cast<gsize>(w) * pixel_bytes;
  const gsize mask_row_bytes = static_cast<gsize>(w) * mask_read.bytes;
  const int tile_rows = static_cast<int>(gimp_tile_height());
  const TileStrips plan =
      tile_strips(y1, y2, tile_rows, row_bytes + mask_row_bytes, kStripMaxBytes);
  const int rows = plan.rows;
  const int strips = plan.count;
  // 8- and 16-bit channels are compared in less time than handing a strip
  // to the worker costs (its second set of buffers, the hand-over): those
  // are counted here. (Timed in GIMP 3.0.4 and 3.2.6 on 16-bit layers: 3
  // to 9% over the read without the worker, 5 to 16% with it.)
  use_worker =
      use_worker && strips > 1 && g_get_num_processors() > 1 && pixel_bytes >= 4 * components;

  // One set of strip buffers, two with the worker (it counts one while the
  // next is read into the other). masked[s]: the set's strip was read with
  // its selection. `selected` is one row of the selection as bytes, 1 for
  // selected, for selections not kept in 8 bits, which are tested as they
  // are; only one strip is counted at a time.
  const int sets = use_worker ? 2 : 1;
  std::uint8_t *pixels[2] = {nullptr, nullptr};
  std::uint8_t *mask[2] = {nullptr, nullptr};
  bool masked[2] = {false, false};
  std::uint8_t *selected = nullptr;
  for (int s = 0; s < sets; ++s) {
    pixels[s] = static_cast<std::uint8_t *>(g_malloc(row_bytes * rows));
    if (mask_buffer != nullptr)
      mask[s] = static_cast<std::uint8_t *>(g_malloc(mask_row_bytes * rows));
  }
  if (mask_buffer != nullptr && mask_read.type != MaskValue::kU8)
    selected = static_cast<std::uint8_t *>(g_malloc(w));

  // GEGL keeps the tiles the plug-in reads from the host in its tile cache,
  // which libgimp sizes from GIMP's own (often gigabytes): left so, every
  // tile read stays, the plug-in's memory grows with the bounds and each new
  // tile costs fresh pages (measured: a float layer read 1.7 times slower).
  // Bounded to kCachedTileRows rows of tiles (plan.cache_bytes), the
  // memory of the tiles read is reused, and a tile two strips share (where a tile row is too wide
  // for one strip) is still there for the second.
  guint64 cache_was = 0;
  g_object_get(gegl_config(), "tile-cache-size", &cache_was, nullptr);
  g_object_set(gegl_config(), "tile-cache-size", guint64{plan.cache_bytes}, nullptr);

  // Strip i is read into set i % sets.
  auto read = [&](int i) {
    const int s = i % sets;
    const GeglRectangle strip = {x1, tile_strip_top(plan, i), w, tile_strip_rows(plan, i)};
    gegl_buffer_get(buffer, &strip, 1.0, format, pixels[s], GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    masked[s] = mask_buffer != nullptr;
    if (!masked[s]) return;
    const GeglRectangle mask_strip = {x1 + offset_x, strip.y + offset_y, w, strip.height};
    gegl_buffer_get(mask_buffer, &mask_strip, 1.0, mask_read.format, mask[s], GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
  };
  // Asked for regions, each row's counted pixels are marked and fed to the
  // labeller, which takes rows top to bottom: one row of marks, and the
  // labeller's row of runs. One strip is counted at a time, in order.
  RegionLabeller labeller;
  std::uint8_t *hits = nullptr;
  if (regions != nullptr) {
    region_labeller_start(labeller, w, RegionKeep::kCount);
    hits = static_cast<std::uint8_t *>(g_malloc(w));
  }

  // Touches only the strip's own buffers and the labeller, never the host:
  // may run on the worker thread.
  auto count_strip = [&](int i) {
    const int s = i % sets;
    std::int64_t n = 0;
    for (int r = 0; r < tile_strip_rows(plan, i); ++r) {
      const std::uint8_t *row_mask = nullptr;
      if (masked[s]) {
        row_mask = mask[s] + mask_row_bytes * r;
        if (selected != nullptr) {
          mask_row_selected(row_mask, mask_read.type, w, selected);
          row_mask = selected;
        }
      }
      n += count_row_matches(pixels[s] + row_bytes * r, row_mask, w, layout, target, hits);
      if (hits != nullptr) region_labeller_add_flags(labeller, hits);
    }
    return n;
  };

  std::int64_t count = 0;
  if (use_worker) {
    read(0);
    for (int i = 0; i < strips; ++i) {
      std::int64_t part = 0;
      std::thread worker([&part, &count_strip, i] { part = count_strip(i); });
      if (i + 1 < strips) read(i + 1);
      worker.join();
      count += part;
    }
  } else {
    for (int i = 0; i < strips; ++i) {
      read(i);
      count += count_strip(i);
    }
  }

  if (regions != nullptr) {
    region_labeller_finish(labeller);
    *regions = labeller.regions;
  }

  g_object_set(gegl_config(), "tile-cache-size", cache_was, nullptr);
  g_free(hits);
  g_free(selected);
  for (int s = 0; s < sets; ++s) {
    g_free(mask[s]);
    g_free(pixels[s]);
  }
  g_object_unref(buffer);
  if (mask_buffer != nullptr) g_object_unref(mask_buffer);
  return count;
}

// ---- the count under the tolerance rule ------------------------------------
//
// Strips as above, on this thread alone: each strip is read in the
// drawable's own format (for the exact rule, as count_matching_pixels has
// it) and, for the colour difference, turned into sRGB by babl: "R'G'B' u8"
// for an 8-bit layer of a non-linear encoding (in the sRGB space its bytes
// are the same, so it counts as the batch command counts the same pixels),
// "R'G'B' float" for any other. Scripts get the exact rule at tolerance 0
// and the core's rule above; the dialog gets the exact rule and the keys of
// every other selected pixel (difference_map.h).

namespace {

// An 8-bit layer whose colour is stored with a non-linear (sRGB) curve.
bool non_linear_u8(const Babl *format) {
  if (babl_format_get_type(format, 0) != babl_type("u8")) return false;
  const Babl *model = babl_format_get_model(format);
  return babl_model_is(model, "R'G'B'") || babl_model_is(model, "R'G'B'A") ||
         babl_model_is(model, "R~G~B~") || babl_model_is(model, "R~G~B~A");
}

}  // namespace

PixelCount count_with_rule(GimpImage *image, GimpDrawable *drawable, const ToleranceSettings &rule,
                           DifferenceMap *map, bool *mapped) {
  PixelCount out;
  if (mapped != nullptr) *mapped = false;
  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const bool has_selection = gimp_drawable_mask_bounds(drawable, &x1, &y1, &x2, &y2);
  const int w = x2 - x1;
  const int h = y2 - y1;
  if (w <= 0 || h <= 0) return out;

  const Babl *format = gimp_drawable_get_format(drawable);
  const DrawablePixels own = drawable_pixels(format);
  if (own.colour_channels != 3) return out;
  const PixelLayout &layout = own.layout;
  const int pixel_bytes = layout.pixel_bytes;

  const bool keyed = map != nullptr;
  const bool tolerant = !keyed && rule.tolerance > 0.0;
  const bool need_srgb = keyed || tolerant;
  const bool as_bytes = non_linear_u8(format);
  const Babl *srgb = babl_format(as_bytes ? "R'G'B' u8" : "R'G'B' float");
  const int srgb_bytes = need_srgb ? (as_bytes ? 3 : 12) : 0;
  const Babl *to_srgb = need_srgb ? babl_fish(format, srgb) : nullptr;

  // The foreground colour in the drawable's own format (the exact rule) and
  // in sRGB (the difference): for an 8-bit layer its 8-bit value, as the
  // batch command takes a colour.
  std::uint8_t target[64] = {};
  if (pixel_bytes > static_cast<int>(sizeof target)) return out;
  GeglColor *foreground = gimp_context_get_foreground();
  gegl_color_get_pixel(foreground, format, target);
  std::uint8_t fg8[3] = {0, 0, 0};
  double fg_srgb[3] = {0, 0, 0};
  gegl_color_get_pixel(foreground, babl_format("R'G'B' u8"), fg8);
  gegl_color_get_pixel(foreground, babl_format("R'G'B' double"), fg_srgb);
  g_object_unref(foreground);
  KeyMemo8 memo8;
  KeyMemoFloat memo_float;
  ColourRule colour_rule;
  if (keyed && as_bytes && !key_memo8_start(memo8, fg8)) return out;
  if (keyed && !as_bytes) key_memo_float_start(memo_float, fg_srgb);
  if (tolerant && !(as_bytes ? colour_rule_start8(colour_rule, fg8, 1, rule.tolerance)
                             : colour_rule_start(colour_rule, fg_srgb, 1, rule.tolerance)))
    return out;
  const std::uint16_t limit = difference_key_limit(rule.tolerance);

  const SelectionRead selection = selection_read(image, drawable, has_selection);
  GeglBuffer *mask_buffer = selection.buffer;
  const MaskRead mask_read = selection.read;
  const gint offset_x = selection.offset_x, offset_y = selection.offset_y;
  GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);

  const bool keep_keys = keyed && difference_map_start(*map, w, h);
  if (mapped != nullptr) *mapped = keep_keys;

  const gsize row_bytes = static_cast<gsize>(w) * pixel_bytes;
  const gsize mask_row_bytes = static_cast<gsize>(w) * mask_read.bytes;
  const gsize srgb_row_bytes = static_cast<gsize>(w) * srgb_bytes;
  const TileStrips plan = tile_strips(y1, y2, static_cast<int>(gimp_tile_height()),
                                      row_bytes + mask_row_bytes + srgb_row_bytes, kStripMaxBytes);
  auto *pixels = static_cast<std::uint8_t *>(g_malloc(row_bytes * plan.rows));
  auto *colours =
      need_srgb ? static_cast<std::uint8_t *>(g_malloc(srgb_row_bytes * plan.rows)) : nullptr;
  auto *mask = mask_buffer != nullptr
                   ? static_cast<std::uint8_t *>(g_malloc(mask_row_bytes * plan.rows))
                   : nullptr;
  std::vector<std::uint8_t> selected(mask_buffer != nullptr ? w : 0);
  std::vector<std::uint8_t> hits(w);
  std::vector<std::uint32_t> classes(tolerant ? w : 0);
  std::vector<std::uint16_t> keys(keyed ? w : 0);

  guint64 cache_was = 0;
  g_object_get(gegl_config(), "tile-cache-size", &cache_was, nullptr);
  g_object_set(gegl_config(), "tile-cache-size", guint64{plan.cache_bytes}, nullptr);

  RegionLabeller labeller;
  region_labeller_start(labeller, w, RegionKeep::kCount, rule.min_region, 1);
  for (int i = 0; i < plan.count; ++i) {
    const int top = tile_strip_top(plan, i);
    const int rows = tile_strip_rows(plan, i);
    const GeglRectangle strip = {x1, top, w, rows};
    gegl_buffer_get(buffer, &strip, 1.0, format, pixels, GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    if (to_srgb != nullptr) babl_process(to_srgb, pixels, colours, static_cast<long>(w) * rows);
    if (mask != nullptr) {
      const GeglRectangle mask_strip = {x1 + offset_x, top + offset_y, w, rows};
      gegl_buffer_get(mask_buffer, &mask_strip, 1.0, mask_read.format, mask, GEGL_AUTO_ROWSTRIDE,
                      GEGL_ABYSS_NONE);
    }
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t *row = pixels + row_bytes * r;
      const std::uint8_t *row_colours = need_srgb ? colours + srgb_row_bytes * r : nullptr;
      const std::uint8_t *row_mask = nullptr;
      if (mask != nullptr) {
        mask_row_selected(mask + mask_row_bytes * r, mask_read.type, w, selected.data());
        row_mask = selected.data();
      }
      if (tolerant) {
        if (as_bytes)
          colour_rule_classify_row8(colour_rule, row_colours, row_mask, w, 3, 3, classes.data(),
                                    nullptr);
        else
          colour_rule_classify_row_float(colour_rule, reinterpret_cast<const float *>(row_colours),
                                         row_mask, w, 3, 3, classes.data(), nullptr);
        colour_rule_flags(classes.data(), w, hits.data());
      } else {
        count_row_matches(row, row_mask, w, layout, target, hits.data());
      }
      if (keyed) {
        for (int x = 0; x < w; ++x) {
          std::uint16_t key = kKeyExact;
          if (!hits[x]) {
            const std::uint8_t *c = row_colours + static_cast<std::ptrdiff_t>(srgb_bytes) * x;
            float channels[3] = {0, 0, 0};
            if (!as_bytes) std::memcpy(channels, c, sizeof channels);
            key = row_mask != nullptr && row_mask[x] == 0 ? kKeyNone
                  : as_bytes                              ? key_memo8(memo8, c)
                                                          : key_memo_float(memo_float, channels);
          }
          keys[x] = key;
          hits[x] = key <= limit;
        }
        if (keep_keys)
          std::copy(keys.begin(), keys.end(),
                    map->keys.begin() + static_cast<std::ptrdiff_t>(w) * (top - y1 + r));
      }
      region_labeller_add_flags(labeller, hits.data());
    }
  }
  region_labeller_finish(labeller);
  out.pixels = labeller.class_pixels[1];
  out.regions = labeller.regions;

  g_object_set(gegl_config(), "tile-cache-size", cache_was, nullptr);
  g_free(mask);
  g_free(colours);
  g_free(pixels);
  g_object_unref(buffer);
  if (mask_buffer != nullptr) g_object_unref(mask_buffer);
  return out;
}
