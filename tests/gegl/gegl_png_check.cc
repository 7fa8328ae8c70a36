// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files for the test of GEGL's `gegl` tool with vex:blenvex.
//
//   gegl_png_check make WIDTH HEIGHT CHANNELS OUT.png
//       writes a 16-bit grey, grey+alpha, RGB or RGBA (CHANNELS 1 to 4)
//       picture: pixel art from a few colours whose samples are not
//       multiples of 257 (so no 8-bit picture hides in it), with fully
//       transparent pixels of varying colour where there is alpha
//   gegl_png_check compare BEFORE.png AFTER.png
//       AFTER must be what the plain typed reference rule makes of BEFORE at
//       BEFORE's own depth (8 or 16 bits). gegl writes 16-bit PNGs, so an
//       8-bit result is expected widened to 16 bits, each value v as v * 257
//       (exactly what babl does); the rule must change some pixels.
//   gegl_png_check compare BEFORE.png AFTER.png --tile
//       the same for BEFORE as a tile that repeats: the rule's result is the
//       middle of a 3 x 3 grid of copies of BEFORE smoothed as one image
//
// Files are read as stored (no conversion). Exit status: 0 on a match, 1 on a
// mismatch, 2 on bad usage or files that are not such PNGs.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/plain_rule_typed.h"
#include "tests/support/png_io.h"
#include "tests/support/sample_verdict.h"

namespace {

struct Header {
  int width = 0, height = 0, channels = 0, depth = 0;
};

// The libpng calls of writing, with setjmp, on rows the caller made:
// nothing in this function grows a container after setjmp.
bool write_rows(std::FILE *f, png_structp png, png_infop info, const Header &h, png_bytep *rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  static const int kType[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                               PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  png_init_io(png, f);
  png_set_IHDR(png, info, h.width, h.height, 16, kType[h.channels], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_swap(png);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

int make(int width, int height, int channels, const char *out) {
  std::mt19937 rng(20260613u + channels);
  const bool alpha = channels == 2 || channels == 4;
  auto sample = [&] {
    std::uint16_t v;
    do v = static_cast<std::uint16_t>(rng());
    while (v % 257 == 0);
    return v;
  };
  std::vector<std::vector<std::uint16_t>> palette(4, std::vector<std::uint16_t>(channels));
  for (auto &p : palette)
    for (auto &v : p) v = sample();
  if (alpha) palette[3][channels - 1] = 0;
  std::vector<std::uint16_t> px(static_cast<std::size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Blocks, diagonal bands and stray dots: stair steps everywhere.
      int k = ((x / 5 + y / 3) % 3 + (x + y) / 7) % 4;
      if (rng() % 11 == 0) k = static_cast<int>(rng() % 4);
      std::uint16_t *p = &px[(static_cast<std::size_t>(y) * width + x) * channels];
      for (int j = 0; j < channels; ++j) p[j] = palette[k][j];
      if (alpha && p[channels - 1] == 0)
        for (int j = 0; j + 1 < channels; ++j) p[j] = sample();
    }
  std::FILE *f = std::fopen(out, "wb");
  if (!f) return 2;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(&px[static_cast<std::size_t>(y) * width * channels]);
  Header h;
  h.width = width, h.height = height, h.channels = channels, h.depth = 16;
  const bool ok = info && write_rows(f, png, info, h, rows.data());
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return std::fclose(f) == 0 && ok ? 0 : 2;
}

int compare(const char *before_path, const char *after_path, bool tile) {
  png_io::Samples a, b;
  if (!png_io::read_samples(before_path, &a) || !png_io::read_samples(after_path, &b)) {
    std::fprintf(
        stderr,
        "gegl_png_check: both files must be 8- or 16-bit grey, grey+alpha, RGB or RGBA PNGs\n");
    return 2;
  }
  if (a.width != b.width || a.height != b.height || a.channels != b.channels || b.depth < a.depth) {
    std::fprintf(stderr,
                 "gegl_png_check: %dx%d %d channels %d bits, then %dx%d %d channels %d bits\n",
                 a.width, a.height, a.channels, a.depth, b.width, b.height, b.channels, b.depth);
    return 1;
  }
  const bool alpha = a.channels == 2 || a.channels == 4;
  std::vector<std::uint16_t> want;
  if (a.depth == 8) {
    const std::vector<std::uint8_t> in(a.samples.begin(), a.samples.end());
    const std::vector<std::uint8_t> out =
        tile ? plain_typed::smooth_tile<std::uint8_t>(in, a.width, a.height, a.channels, alpha)
             : plain_typed::smooth_image<std::uint8_t>(in, a.width, a.height, a.channels, alpha, 0,
                                                       0, a.width, a.height);
    const int widen = b.depth == 16 ? 257 : 1;
    for (std::uint8_t v : out) want.push_back(static_cast<std::uint16_t>(v * widen));
    if (widen != 1)
      for (std::uint16_t &v : a.samples) v = static_cast<std::uint16_t>(v * widen);
  } else {
    want = tile ? plain_typed::smooth_tile<std::uint16_t>(a.samples, a.width, a.height, a.channels,
                                                          alpha)
                : plain_typed::smooth_image<std::uint16_t>(a.samples, a.width, a.height, a.channels,
                                                           alpha, 0, 0, a.width, a.height);
  }
  return sample_verdict("gegl_png_check", want, a.samples, b.samples, a.width, a.height, a.channels,
                        a.depth);
}

int usage() {
  std::fprintf(stderr,
               "usage: gegl_png_check make WIDTH HEIGHT CHANNELS OUT.png\n"
               "       gegl_png_check compare BEFORE.png AFTER.png [--tile]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 6 && std::string(argv[1]) == "make") {
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]), n = std::atoi(argv[4]);
    if (w < 1 || h < 1 || w > 1 << 14 || h > 1 << 14 || n < 1 || n > 4) return usage();
    return make(w, h, n, argv[5]);
  }
  if (argc == 4 && std::string(argv[1]) == "compare") return compare(argv[2], argv[3], false);
  if (argc == 5 && std::string(argv[1]) == "compare" && std::string(argv[4]) == "--tile")
    return compare(argv[2], argv[3], true);
  return usage();
}
