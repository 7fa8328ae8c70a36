// SPDX-License-Identifier: GPL-3.0-or-later
// What a babl pixel format is made of, read once for everything that takes
// pixels in babl formats: the GIMP 3 adapters of both plug-ins and the GEGL
// operation. Includes only babl (no libgimp, no GEGL).
#pragma once

#include <babl/babl.h>

// The type of a format's channels, by babl's type names.
enum class SampleType { kNone, kU8, kU16, kU32, kHalf, kFloat, kDouble };

// A format's pixels: the type of its channels (kNone for channels of mixed
// types or a type not listed above), the number of channels, whether the
// last is alpha, the bytes of one pixel, and whether the pixels are indices
// into a palette.
struct PixelFormat {
  const Babl *format = nullptr;
  SampleType type = SampleType::kNone;
  bool palette = false;
  int channels = 0;
  bool has_alpha = false;
  int bytes = 0;
};

// The description of `format` (all zero for nullptr).
PixelFormat pixel_format_of(const Babl *format);

// The format pixels of `format` are worked in: the format itself, except that
// half floats are read and written as float of the same model and space. babl
// widens every half to the float of the same value, so the work sees the
// exact pixels, and rounds each result back to half on the write. Its
// description has type kNone where no such float format exists.
PixelFormat work_format_of(const Babl *format);
