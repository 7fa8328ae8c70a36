// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel work of the GEGL operation vex:blenvex: reads the output
// rectangle and a one-pixel ring around it from the input, in strips of rows,
// runs blenvex's row functions on them (the SIMD ones for 8 bits a channel,
// the typed rule for deeper pixels) and writes the strips to the output.
//
// The formats are those of the GIMP 3 plug-in: the rule works in the
// input's own channel type and never narrows it. Half floats are read as
// float, which babl does exactly (every half is a float), and written back
// as float into the half output, which babl rounds to half: the plug-in
// reads and writes half drawables the same way.
//
// GEGL renders tiles on several threads at once: nothing here is static and
// mutable; every call has scratch rows of its own.
#include "edge_smooth/gegl/blenvex_op.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "edge_smooth/core/pixel_rule.h"

namespace {

// The colour models the rule takes as they are, and the straight model of
// each premultiplied one.
struct ModelName {
  const char *model;
  const char *straight;
};
constexpr ModelName kModels[] = {
    {"Y", "Y"},
    {"Y'", "Y'"},
    {"Y~", "Y~"},
    {"YA", "YA"},
    {"Y'A", "Y'A"},
    {"Y~A", "Y~A"},
    {"YaA", "YA"},
    {"Y'aA", "Y'A"},
    {"Y~aA", "Y~A"},
    {"RGB", "RGB"},
    {"R'G'B'", "R'G'B'"},
    {"R~G~B~", "R~G~B~"},
    {"RGBA", "RGBA"},
    {"R'G'B'A", "R'G'B'A"},
    {"R~G~B~A", "R~G~B~A"},
    {"RaGaBaA", "RGBA"},
    {"R'aG'aB'aA", "R'G'B'A"},
    {"R~aG~aB~aA", "R~G~B~A"},
};

struct TypeName {
  const char *name;
  ChannelType type;
};
// Half is worked on as float (see the top of the file).
constexpr TypeName kTypes[] = {
    {"u8", ChannelType::kU8},      {"u16", ChannelType::kU16},     {"u32", ChannelType::kU32},
    {"half", ChannelType::kFloat}, {"float", ChannelType::kFloat}, {"double", ChannelType::kDouble},
};

const TypeName *type_named(const std::string &name) {
  for (const TypeName &t : kTypes)
    if (name == t.name) return &t;
  return nullptr;
}

const Babl *format_named(const std::string &model, const std::string &type, const Babl *space) {
  const std::string name = model + " " + type;
  if (!babl_format_exists(name.c_str())) return nullptr;
  return babl_format_with_space(name.c_str(), space);
}

// Whether every component of the format has the type of the first.
bool one_type(const Babl *format) {
  const Babl *first = babl_format_get_type(format, 0);
  for (int k = 1; k < babl_format_get_n_components(format); ++k)
    if (babl_format_get_type(format, k) != first) return false;
  return true;
}

// How the rule reads and writes pixels of a pad format.
struct Work {
  const Babl *format = nullptr;  // read and written in this format
  int bpp = 0;
  SmoothRowFn smooth_row = nullptr;
};

Work work_for(const Babl *pad) {
  Work w;
  if (pad == nullptr || babl_format_is_palette(pad) || !one_type(pad)) return w;
  const TypeName *t = type_named(babl_get_name(babl_format_get_type(pad, 0)));
  if (t == nullptr) return w;
  w.format = pad;
  if (t->type == ChannelType::kFloat && std::string(t->name) == "half") {
    w.format = format_named(babl_get_name(babl_format_get_model(pad)), "float",
                            babl_format_get_space(pad));
    if (w.format == nullptr) return Work();
  }
  const int channels = babl_format_get_n_components(w.format);
  w.bpp = babl_format_get_bytes_per_pixel(w.format);
  w.smooth_row = select_smooth_row_for(t->type, channels, babl_format_has_alpha(w.format));
  if (w.smooth_row == nullptr || w.bpp != channels * channel_bytes(t->type)) return Work();
  return w;
}

// Rows read and smoothed at a time: about 256 KiB of source rows, at least
// one row.
int strip_rows_for(std::size_t stride) {
  return static_cast<int>(std::max<std::size_t>(1, (std::size_t{256} << 10) / stride));
}

}  // namespace

extern "C" const Babl *blenvex_op_pad_format(const Babl *source) {
  if (source != nullptr && !babl_format_is_palette(source) && one_type(source)) {
    const std::string model = babl_get_name(babl_format_get_model(source));
    for (const ModelName &m : kModels) {
      if (model != m.model) continue;
      const Babl *straight =
          format_named(m.straight, babl_get_name(babl_format_get_type(source, 0)),
                       babl_format_get_space(source));
      if (straight != nullptr && work_for(straight).smooth_row != nullptr) return straight;
      break;
    }
  }
  // Another model, or a type the rule has no form for: RGB(A) of the same
  // space, in the source's type when the rule has one.
  const Babl *space = source ? babl_format_get_space(source) : nullptr;
  const bool alpha = source == nullptr || babl_format_has_alpha(source);
  std::string type = "float";
  if (source != nullptr && one_type(source) &&
      type_named(babl_get_name(babl_format_get_type(source, 0))) != nullptr)
    type = babl_get_name(babl_format_get_type(source, 0));
  const Babl *fallback = format_named(alpha ? "R'G'B'A" : "R'G'B'", type, space);
  return fallback ? fallback : babl_format(alpha ? "R'G'B'A float" : "R'G'B' float");
}

extern "C" gboolean blenvex_op_process(GeglBuffer *input, GeglBuffer *output,
                                       const GeglRectangle *roi, gint level, const Babl *pad_format,
                                       GeglAbyssPolicy abyss) {
  const Work w = work_for(pad_format);
  if (w.smooth_row == nullptr) return FALSE;
  if (roi->width <= 0 || roi->height <= 0) return TRUE;
  const double scale = 1.0 / static_cast<double>(1 << std::max(level, 0));
  // Source row r holds input pixels roi->x - 1 .. roi->x + width, the padded
  // row of the row functions: output pixel x reads padded indices x .. x + 2.
  const int width = roi->width;
  const std::size_t stride = padded_row_bytes(width, w.bpp);
  const std::size_t out_stride = static_cast<std::size_t>(width) * w.bpp;
  const int strip_rows = std::min(strip_rows_for(stride), roi->height);
  std::vector<std::uint8_t> source(stride * static_cast<std::size_t>(strip_rows + 2));
  std::vector<std::uint8_t> out(out_stride * static_cast<std::size_t>(strip_rows));

  for (int top = 0; top < roi->height; top += strip_rows) {
    const int rows = std::min(strip_rows, roi->height - top);
    const GeglRectangle in = {roi->x - 1, roi->y + top - 1, width + 2, rows + 2};
    gegl_buffer_get(input, &in, scale, w.format, source.data(), static_cast<gint>(stride), abyss);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t *above = source.data() + stride * r;
      w.smooth_row(above, above + stride, above + 2 * stride, 0, width,
                   out.data() + out_stride * r);
    }
    const GeglRectangle dst = {roi->x, roi->y + top, width, rows};
    gegl_buffer_set(output, &dst, level, w.format, out.data(), static_cast<gint>(out_stride));
  }
  return TRUE;
}
