// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the GEGL operation's reading of any buffer. A GeglBuffer of a
// format picked by the input (every channel type in grey, grey+alpha, RGB
// and RGBA, each TRC, premultiplied, or Lab) holds the input's bytes as
// they are, NaN and infinity included; blenvex_op_process smooths a
// rectangle of it that may reach past the buffer's edges, in the format
// blenvex_op_pad_format picks. Every output pixel must be the typed plain
// rule's (tests/support/plain_rule_typed.h) on the buffer as read in that
// format, with the edge pixels repeated beyond the buffer (or, with wrap,
// the pixels of the opposite edge: the loop abyss), bit for bit
// (any NaN matches any NaN; half results are the float ones rounded to
// half).
//
// Where the pad format is another than the buffer's (premultiplied, Lab),
// babl converts on the way in, and how it converts NaN, infinity and
// extreme values can depend on how many pixels one call converts (it
// switches to faster paths). So such a buffer is smoothed as it is, which
// must succeed under the sanitizers, and the pixels are checked on a copy
// of it in the pad format, made by one conversion.
//
// Input: byte 0 picks the channel type (bits 0-2, modulo 6), the layout
// (bits 3-4), the TRC (bits 5-6, modulo 3) and, with bit 7, premultiplied
// alpha (or, without alpha, the CIE Lab model); byte 1 the width (bits 0-5),
// whether pixels come from a palette of four (bit 6) and whether the edges
// wrap (bit 7); byte 2 the
// height; byte 3 the buffer's origin; bytes 4-7 the rectangle. Then the
// pixels' raw bytes, or four palette pixels and 2-bit indices. Missing
// bytes are 0.
#include <gegl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "edge_smooth/gegl/blenvex_op.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_rows.h"
#include "tests/support/babl_half.h"
#include "tests/support/plain_rule_typed.h"

namespace {

const char *const kTypes[6] = {"u8", "u16", "u32", "half", "float", "double"};
const char *const kModels[4][3] = {{"Y", "Y'", "Y~"},
                                   {"YA", "Y'A", "Y~A"},
                                   {"RGB", "R'G'B'", "R~G~B~"},
                                   {"RGBA", "R'G'B'A", "R~G~B~A"}};
const char *const kPremultiplied[2][3] = {{"YaA", "Y'aA", "Y~aA"},
                                          {"RaGaBaA", "R'aG'aB'aA", "R~aG~aB~aA"}};

std::string input_format(std::uint8_t mode) {
  const int type = (mode & 7) % 6, layout = (mode >> 3) & 3, trc = ((mode >> 5) & 3) % 3;
  const bool alpha = layout == 1 || layout == 3;
  if (mode & 128) {
    if (alpha) return std::string(kPremultiplied[layout / 2][trc]) + " " + kTypes[type];
    // Lab exists in these types only; its channels have babl's own types.
    return std::string("CIE Lab ") + (type == 0 ? "u8" : type == 1 ? "u16" : "float");
  }
  return std::string(kModels[layout][trc]) + " " + kTypes[type];
}

// The rule's result for every pixel of `roi` from `src` (the buffer's
// extent `ext` in the value format), compared with `got`.
template <typename T>
void check(const std::vector<std::uint8_t> &src, const GeglRectangle &ext,
           const std::vector<std::uint8_t> &got, const GeglRectangle &roi, int channels, bool alpha,
           bool halves, bool wrap, const std::string &what) {
  auto at = [&](int x, int y) {
    if (wrap) {
      x = ((x - ext.x) % ext.width + ext.width) % ext.width;
      y = ((y - ext.y) % ext.height + ext.height) % ext.height;
    } else {
      x = std::min(std::max(x, ext.x), ext.x + ext.width - 1) - ext.x;
      y = std::min(std::max(y, ext.y), ext.y + ext.height - 1) - ext.y;
    }
    plain_typed::Pixel<T> p(channels);
    std::memcpy(p.data(),
                src.data() + (static_cast<std::size_t>(y) * ext.width + x) * channels * sizeof(T),
                channels * sizeof(T));
    return p;
  };
  std::vector<T> want;
  for (int y = roi.y; y < roi.y + roi.height; ++y)
    for (int x = roi.x; x < roi.x + roi.width; ++x) {
      const plain_typed::Pixel<T> p = plain_typed::smooth<T>(
          at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1), at(x - 1, y), at(x, y), at(x + 1, y),
          at(x - 1, y + 1), at(x, y + 1), at(x + 1, y + 1), alpha);
      want.insert(want.end(), p.begin(), p.end());
    }
  if constexpr (std::is_same<T, float>::value) {
    if (halves) round_to_half(want);
  }
  FUZZ_CHECK(got.size() == want.size() * sizeof(T), "%s: output size", what.c_str());
  for (std::size_t i = 0; i < want.size(); ++i) {
    T g;
    std::memcpy(&g, got.data() + i * sizeof(T), sizeof(T));
    FUZZ_CHECK(same_value(g, want[i]), "%s: pixel %d,%d channel %d is %.17g, plain rule %.17g",
               what.c_str(), roi.x + static_cast<int>(i / channels) % roi.width,
               roi.y + static_cast<int>(i / channels) / roi.width, static_cast<int>(i % channels),
               static_cast<double>(g), static_cast<double>(want[i]));
  }
}

}  // namespace

// Buffers and babl are all the target needs: GEGL's operation modules (and
// the libraries they bring, whose memory at exit is not this code's) are
// kept out by an empty module path.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  g_setenv("GEGL_PATH", "/nonexistent", TRUE);
  gegl_init(nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzReader in{data, size};
  const std::uint8_t mode = in.next();
  const std::uint8_t shape = in.next();
  const int width = 1 + (shape & 63) % 40;
  const bool palette = shape & 64;
  const bool wrap = shape & 128;
  const GeglAbyssPolicy abyss = wrap ? GEGL_ABYSS_LOOP : GEGL_ABYSS_CLAMP;
  const int height = 1 + in.next() % 24;
  const std::uint8_t origin = in.next();
  const GeglRectangle ext = {(origin & 15) - 8, (origin >> 4) - 8, width, height};
  // The rectangle: anywhere from 3 pixels before the buffer to 3 past it.
  const int rx = ext.x - 3 + in.next() % (width + 6);
  const int ry = ext.y - 3 + in.next() % (height + 6);
  const GeglRectangle roi = {rx, ry, 1 + in.next() % (ext.x + width + 3 - rx),
                             1 + in.next() % (ext.y + height + 3 - ry)};

  const std::string name = input_format(mode);
  const Babl *format = babl_format(name.c_str());
  const int bpp = babl_format_get_bytes_per_pixel(format);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * bpp);
  std::vector<std::uint8_t> colours(4 * static_cast<std::size_t>(bpp));
  if (palette)
    for (auto &b : colours) b = in.next();
  std::uint8_t indices = 0;
  for (std::size_t p = 0; p < bytes.size(); p += bpp) {
    if (palette) {
      if ((p / bpp) % 4 == 0) indices = in.next();
      std::memcpy(&bytes[p], colours.data() + ((indices >> (2 * ((p / bpp) % 4))) & 3) * bpp, bpp);
    } else {
      for (int j = 0; j < bpp; ++j) bytes[p + j] = in.next();
    }
  }

  const Babl *pad = blenvex_op_pad_format(format);
  FUZZ_CHECK(pad != nullptr, "%s: no pad format", name.c_str());
  const std::string type = babl_get_name(babl_format_get_type(pad, 0));
  const bool halves = type == "half";
  const Babl *value =
      halves ? babl_format_with_space(
                   (std::string(babl_get_name(babl_format_get_model(pad))) + " float").c_str(),
                   babl_format_get_space(pad))
             : pad;
  const int channels = babl_format_get_n_components(value);
  const bool alpha = babl_format_has_alpha(value);

  GeglBuffer *input = gegl_buffer_new(&ext, format);
  gegl_buffer_set(input, &ext, 0, format, bytes.data(), GEGL_AUTO_ROWSTRIDE);
  GeglBuffer *output = gegl_buffer_new(&roi, pad);
  FUZZ_CHECK(blenvex_op_process(input, output, &roi, 0, pad, abyss), "%s: process refused %s",
             name.c_str(), babl_get_name(pad));

  const int vbpp = babl_format_get_bytes_per_pixel(value);
  std::vector<std::uint8_t> src(static_cast<std::size_t>(width) * height * vbpp);
  gegl_buffer_get(input, &ext, 1.0, value, src.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  if (format != pad) {
    // The converted copy, smoothed again.
    g_object_unref(input);
    input = gegl_buffer_new(&ext, pad);
    gegl_buffer_set(input, &ext, 0, value, src.data(), GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_get(input, &ext, 1.0, value, src.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    FUZZ_CHECK(blenvex_op_process(input, output, &roi, 0, pad, abyss), "%s: process refused %s",
               name.c_str(), babl_get_name(pad));
  }
  std::vector<std::uint8_t> got(static_cast<std::size_t>(roi.width) * roi.height * vbpp);
  gegl_buffer_get(output, &roi, 1.0, value, got.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  g_object_unref(input);
  g_object_unref(output);

  const std::string what = name + " as " + babl_get_name(pad) + (wrap ? ", wrapped" : "");
  if (type == "u8") {
    check<std::uint8_t>(src, ext, got, roi, channels, alpha, false, wrap, what);
  } else if (type == "u16") {
    check<std::uint16_t>(src, ext, got, roi, channels, alpha, false, wrap, what);
  } else if (type == "u32") {
    check<std::uint32_t>(src, ext, got, roi, channels, alpha, false, wrap, what);
  } else if (type == "double") {
    check<double>(src, ext, got, roi, channels, alpha, false, wrap, what);
  } else {
    FUZZ_CHECK(type == "float" || halves, "%s: pad type %s", what.c_str(), type.c_str());
    check<float>(src, ext, got, roi, channels, alpha, halves, wrap, what);
  }
  return 0;
}
