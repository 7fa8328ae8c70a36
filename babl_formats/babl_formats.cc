// SPDX-License-Identifier: GPL-3.0-or-later
// What a babl pixel format is made of (babl_formats.h).
#include "babl_formats/babl_formats.h"

#include <cstring>
#include <string>

namespace {

// The whole name must match: one that merely begins with "u8" gives kNone, as does any other name
// outside the table.
SampleType sample_type_named(const char *name) {
  static const struct {
    const char *name;
    SampleType type;
  } kTypes[] = {{"u8", SampleType::kU8},       {"u16", SampleType::kU16},
                {"u32", SampleType::kU32},     {"half", SampleType::kHalf},
                {"float", SampleType::kFloat}, {"double", SampleType::kDouble}};
  for (const auto &t : kTypes)
    if (std::strcmp(name, t.name) == 0) return t.type;
  return SampleType::kNone;
}

}  // namespace

PixelFormat pixel_format_of(const Babl *format) {
  PixelFormat p;
  if (format == nullptr) return p;
  p.format = format;
  p.channels = babl_format_get_n_components(format);
  p.has_alpha = babl_format_has_alpha(format) != 0;
  p.bytes = babl_format_get_bytes_per_pixel(format);
  p.palette = babl_format_is_palette(format) != 0;
  if (p.channels < 1) return p;
  const Babl *first = babl_format_get_type(format, 0);
  // babl keeps one object per type, so comparing pointers is enough. A format with mixed types
  // returns here with type kNone but with its channels, alpha, bytes and palette flag filled in.
  for (int k = 1; k < p.channels; ++k)
    if (babl_format_get_type(format, k) != first) return p;
  p.type = sample_type_named(babl_get_name(first));
  return p;
}

PixelFormat work_format_of(const Babl *format) {
  const PixelFormat own = pixel_format_of(format);
  if (own.type != SampleType::kHalf) return own;
  // The float name is built from the model's name: for "R'G'B'A half" the model is "R'G'B'A",
  // which gives "R'G'B'A float".
  const std::string name = std::string(babl_get_name(babl_format_get_model(format))) + " float";
  if (!babl_format_exists(name.c_str())) return PixelFormat();
  // A bare format name means babl's default sRGB space, so the source's space has to be carried
  // over or the colours would change meaning.
  return pixel_format_of(babl_format_with_space(name.c_str(), babl_format_get_space(format)));
}
