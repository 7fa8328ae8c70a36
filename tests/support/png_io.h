// SPDX-License-Identifier: GPL-3.0-or-later
// Exact reading and writing of 8-bit PNG files for the tests: grey, grey with
// alpha, RGB and RGBA, one byte per channel, rows packed without padding.
// Nothing is converted on the way: the bytes in memory are the bytes in the
// file, including the colour bytes of fully transparent pixels, so a test can
// compare what the host saved with what a reference rule computes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_io {

struct Image {
  int width = 0;
  int height = 0;
  int bpp = 0;                       // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  std::vector<std::uint8_t> pixels;  // height rows of width * bpp bytes

  bool has_alpha() const { return bpp == 2 || bpp == 4; }
  std::uint8_t *at(int x, int y) {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * bpp;
  }
  const std::uint8_t *at(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * bpp;
  }
};

// An image of the given size and layout with every byte zero.
Image make_image(int width, int height, int bpp);

// Reads an 8-bit grey, grey+alpha, RGB or RGBA PNG. Any other kind (palette,
// 16-bit, fewer than 8 bits, interlaced is fine) is refused with a message in
// *error rather than converted, so a test never compares converted bytes.
bool read_png(const std::string &path, Image *image, std::string *error);

// Writes the image as a non-interlaced 8-bit PNG of the matching colour type.
bool write_png(const std::string &path, const Image &image, std::string *error);

// That colour type, libpng's PNG_COLOR_TYPE_* for an image of bpp bytes a
// pixel (1 to 4), or -1 for any other bpp.
int color_type_of_bpp(int bpp);

// The samples of a grey, grey+alpha, RGB or RGBA PNG of 8 or 16 bits a
// sample, as stored, each in 16-bit storage.
struct Samples {
  int width = 0, height = 0, channels = 0;
  int depth = 0;                       // 8 or 16, the file's
  std::vector<std::uint16_t> samples;  // height rows of width * channels
};

// Reads such a PNG, not interlaced; false for any other kind, or a file that
// cannot be read.
bool read_samples(const std::string &path, Samples *image);

}  // namespace png_io
