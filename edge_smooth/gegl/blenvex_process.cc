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

#include "edge_smooth/babl/rule_format.h"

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

const Babl *format_named(const std::string &model, const std::string &type, const Babl *space) {
  const std::string name = model + " " + type;
  if (!babl_format_exists(name.c_str())) return nullptr;
  return babl_format_with_space(name.c_str(), space);
}

// Rows read and smoothed at a time: about 256 KiB of source rows, at least
// one row.
int strip_rows_for(std::size_t stride) {
  return static_cast<int>(std::max<std::size_t>(1, (std::size_t{256} << 10) / stride));
}

}  // namespace

extern "C" const Babl *blenvex_op_pad_format(const Babl *source) {
  const PixelFormat own = pixel_format_of(source);
  const char *type =
      own.type == SampleType::kNone ? nullptr : babl_get_name(babl_format_get_type(source, 0));
  if (type != nullptr && !own.palette) {
    const std::string model = babl_get_name(babl_format_get_model(source));
    for (const ModelName &m : kModels) {
      if (model != m.model) continue;
      const Babl *straight = format_named(m.straight, type, babl_format_get_space(source));
      if (straight != nullptr && rule_format_for(straight).smooth_row != nullptr) return straight;
      break;
    }
  }
  // Another model, or a type the rule has no form for: RGB(A) of the same
  // space, in the source's type when the rule has one.
  const Babl *space = source ? babl_format_get_space(source) : nullptr;
  const bool alpha = source == nullptr || own.has_alpha;
  const Babl *fallback = format_named(alpha ? "R'G'B'A" : "R'G'B'", type ? type : "float", space);
  return fallback ? fallback : babl_format(alpha ? "R'G'B'A float" : "R'G'B' float");
}

extern "C" gboolean blenvex_op_process(GeglBuffer *input, GeglBuffer *output,
                                       const GeglRectangle *roi, gint level, const Babl *pad_format,
                                       GeglAbyssPolicy abyss) {
  const RuleFormat rule = rule_format_for(pad_format);
  if (rule.smooth_row == nullptr) return FALSE;
  const Babl *format = rule.work.format;
  const int bpp = rule.work.bytes;
  if (roi->width <= 0 || roi->height <= 0) return TRUE;
  const double scale = 1.0 / static_cast<double>(1 << std::max(level, 0));
  // Source row r holds input pixels roi->x - 1 .. roi->x + width, the padded
  // row of the row functions: output pixel x reads padded indices x .. x + 2.
  const int width = roi->width;
  const std::size_t stride = padded_row_bytes(width, bpp);
  const std::size_t out_stride = static_cast<std::size_t>(width) * bpp;
  const int strip_rows = std::min(strip_rows_for(stride), roi->height);
  std::vector<std::uint8_t> source(stride * static_cast<std::size_t>(strip_rows + 2));
  std::vector<std::uint8_t> out(out_stride * static_cast<std::size_t>(strip_rows));

  for (int top = 0; top < roi->height; top += strip_rows) {
    const int rows = std::min(strip_rows, roi->height - top);
    const GeglRectangle in = {roi->x - 1, roi->y + top - 1, width + 2, rows + 2};
    gegl_buffer_get(input, &in, scale, format, source.data(), static_cast<gint>(stride), abyss);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t *above = source.data() + stride * r;
      rule.smooth_row(above, above + stride, above + 2 * stride, 0, width,
                      out.data() + out_stride * r);
    }
    const GeglRectangle dst = {roi->x, roi->y + top, width, rows};
    gegl_buffer_set(output, &dst, level, format, out.data(), static_cast<gint>(out_stride));
  }
  return TRUE;
}
