// SPDX-License-Identifier: GPL-3.0-or-later
// Small PNG utility for the real-host tests.
//
//   png_tool make PATTERN WIDTH HEIGHT BPP OUT.png
//       writes a deterministic test image (the same bytes on every machine):
//         art    pixel art from a six-colour palette: a disc, a diamond, a
//                staircase band, one-pixel horizontal, vertical and diagonal
//                lines, single dots and a block of palette noise; with alpha
//                (BPP 2 or 4) also a fully transparent area whose colour bytes
//                vary, a half-transparent area, and alpha noise that includes
//                the values 0 and 1
//         noise  every pixel one of two colours at random
//         flat   one colour everywhere
//   png_tool same A.png B.png
//       exit 0 when both files hold the same size, layout and bytes;
//       otherwise print where they differ and exit 1
//   png_tool palette IN.png OUT.png
//       writes the 8-bit image IN as an 8-bit palette PNG, one entry per
//       distinct pixel (grey as RGB), with a tRNS chunk holding every
//       entry's alpha when IN has alpha; fails beyond 256 distinct pixels
//
// Exit status 2 on bad usage or unreadable files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <png.h>

#include "tests/support/png_guard.h"
#include "tests/support/png_io.h"

namespace {

// A hash of the position, so every pixel's random choice depends only on
// where it is, not on the order of generation.
std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
  std::uint64_t v = (static_cast<std::uint64_t>(x) << 32) ^ (y * 0x9E3779B9u) ^
                    (static_cast<std::uint64_t>(salt) << 16);
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  v *= 0xc4ceb9fe1a85ec53ULL;
  v ^= v >> 33;
  return static_cast<std::uint32_t>(v);
}

// Palette entries per layout: colour bytes only; alpha is chosen apart.
const std::uint8_t kGrey[6] = {0, 255, 90, 170, 30, 220};
const std::uint8_t kRgb[6][3] = {{20, 24, 40},   {240, 200, 60}, {200, 40, 50},
                                 {60, 160, 90},  {250, 250, 250}, {70, 90, 220}};

void put(png_io::Image *im, int x, int y, int index, std::uint8_t alpha,
         bool random_colour) {
  std::uint8_t *p = im->at(x, y);
  const int colour_bytes = im->has_alpha() ? im->bpp - 1 : im->bpp;
  for (int j = 0; j < colour_bytes; ++j) {
    std::uint8_t v = colour_bytes == 1 ? kGrey[index] : kRgb[index][j];
    if (random_colour) v = static_cast<std::uint8_t>(hash3(x, y, 7 + j));
    p[j] = v;
  }
  if (im->has_alpha()) p[im->bpp - 1] = alpha;
}

// Palette index of the art pattern at (x, y); shapes are laid out relative
// to the image size so that small images still get some of each.
int art_index(int x, int y, int w, int h) {
  const int m = w < h ? w : h;
  // Noise block in the lower middle: the rules fire on most of its pixels.
  if (x >= w * 5 / 10 && x < w * 7 / 10 && y >= h * 6 / 10 && y < h * 9 / 10)
    return static_cast<int>(hash3(x, y, 1) % 6);
  // One-pixel lines: a horizontal one that stops short of both sides, a
  // vertical one across the whole height, a one-pixel diagonal.
  if (y == h * 3 / 4 && x >= w / 8 && x < w * 7 / 8) return 4;
  if (x == w * 17 / 20) return 4;
  if (x - y == w / 3 && x < w / 2) return 5;
  // A disc and a diamond: curved and 45-degree staircases.
  const int dx = x - w * 3 / 10, dy = y - h * 4 / 10, r = m / 4;
  if (dx * dx + dy * dy < r * r) return 1;
  const int ex = x - w * 7 / 10, ey = y - h * 3 / 10;
  if ((ex < 0 ? -ex : ex) + (ey < 0 ? -ey : ey) < m / 5) return 3;
  // A band with slope 1:2, the stairs of a steep line.
  if (x >= w / 2 && ((x - 2 * y) % 23 + 23) % 23 < 6) return 2;
  // Isolated dots.
  if (x % 11 == 5 && y % 7 == 3) return 5;
  return 0;
}

void make_art(png_io::Image *im) {
  const int w = im->width, h = im->height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int index = art_index(x, y, w, h);
      std::uint8_t alpha = 255;
      bool random_colour = false;
      if (im->has_alpha()) {
        // A transparent staircase wedge in the lower left, with colour bytes
        // that vary, so keeping them and substituting them both show.
        if (y > h / 2 && x < (y - h / 2) * 2 && x < w / 3) {
          alpha = 0;
          random_colour = true;
        } else if (x >= w * 5 / 10 && x < w * 7 / 10 && y >= h * 6 / 10 &&
                   y < h * 9 / 10) {
          // Alpha noise in the noise block: 0 and 1 next to each other.
          static const std::uint8_t levels[4] = {0, 1, 128, 255};
          alpha = levels[hash3(x, y, 2) % 4];
          random_colour = alpha == 0;
        } else if (y < h / 6) {
          alpha = 128;  // a half-transparent strip along the top
        }
      }
      put(im, x, y, index, alpha, random_colour);
    }
  }
}

void make_noise(png_io::Image *im) {
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x)
      put(im, x, y, (hash3(x, y, 3) & 1) ? 4 : 0, 255, false);
}

void make_flat(png_io::Image *im) {
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x) put(im, x, y, 5, 255, false);
}

int usage() {
  std::fprintf(stderr,
               "usage: png_tool make art|noise|flat WIDTH HEIGHT BPP OUT.png\n"
               "       png_tool same A.png B.png\n"
               "       png_tool palette IN.png OUT.png\n");
  return 2;
}

int parse_positive(const char *text) {
  char *end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v <= 0 || v > 65536) return -1;
  return static_cast<int>(v);
}

int cmd_make(int argc, char **argv) {
  if (argc != 7) return usage();
  const std::string pattern = argv[2];
  const int w = parse_positive(argv[3]), h = parse_positive(argv[4]);
  const int bpp = parse_positive(argv[5]);
  if (w < 0 || h < 0 || bpp < 1 || bpp > 4) return usage();
  png_io::Image im = png_io::make_image(w, h, bpp);
  if (pattern == "art")
    make_art(&im);
  else if (pattern == "noise")
    make_noise(&im);
  else if (pattern == "flat")
    make_flat(&im);
  else
    return usage();
  std::string error;
  if (!png_io::write_png(argv[6], im, &error)) {
    std::fprintf(stderr, "png_tool: %s\n", error.c_str());
    return 2;
  }
  return 0;
}

int cmd_same(int argc, char **argv) {
  if (argc != 4) return usage();
  png_io::Image a, b;
  std::string error;
  if (!png_io::read_png(argv[2], &a, &error) || !png_io::read_png(argv[3], &b, &error)) {
    std::fprintf(stderr, "png_tool: %s\n", error.c_str());
    return 2;
  }
  if (a.width != b.width || a.height != b.height || a.bpp != b.bpp) {
    std::fprintf(stderr, "png_tool: %dx%d bpp %d against %dx%d bpp %d\n", a.width,
                 a.height, a.bpp, b.width, b.height, b.bpp);
    return 1;
  }
  long differ = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      bool d = false;
      for (int j = 0; j < a.bpp; ++j) d |= a.at(x, y)[j] != b.at(x, y)[j];
      if (d && differ++ < 10) std::fprintf(stderr, "png_tool: pixel %d,%d differs\n", x, y);
    }
  }
  if (differ) {
    std::fprintf(stderr, "png_tool: %ld of %d pixels differ\n", differ, a.width * a.height);
    return 1;
  }
  return 0;
}

int cmd_palette(int argc, char **argv) {
  if (argc != 4) return usage();
  png_io::Image im;
  std::string error;
  if (!png_io::read_png(argv[2], &im, &error)) {
    std::fprintf(stderr, "png_tool: %s\n", error.c_str());
    return 2;
  }
  // Entries as RGBA, in the order they first appear.
  std::map<std::uint32_t, int> index_of;
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  std::vector<png_byte> indices(static_cast<std::size_t>(im.width) * im.height);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const std::uint8_t *p = im.at(x, y);
      const int colour_bytes = im.has_alpha() ? im.bpp - 1 : im.bpp;
      const std::uint8_t r = p[0], g = colour_bytes == 3 ? p[1] : p[0], b = colour_bytes == 3 ? p[2] : p[0];
      const std::uint8_t a = im.has_alpha() ? p[im.bpp - 1] : 255;
      const std::uint32_t key = (std::uint32_t{r} << 24) | (g << 16) | (b << 8) | a;
      auto it = index_of.find(key);
      if (it == index_of.end()) {
        if (colours.size() == 256) {
          std::fprintf(stderr, "png_tool: %s has more than 256 distinct pixels\n", argv[2]);
          return 2;
        }
        it = index_of.emplace(key, static_cast<int>(colours.size())).first;
        colours.push_back({r, g, b});
        alphas.push_back(a);
      }
      indices[static_cast<std::size_t>(y) * im.width + x] = static_cast<png_byte>(it->second);
    }
  }
  std::FILE *f = std::fopen(argv[3], "wb");
  png_structp png = f ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)
                      : nullptr;
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The libpng calls run guarded (png_guard.h): the palette, alphas and
  // indices are built above and only read inside.
  const bool ran = info && png_io::run_guarded(png, [&](png_structp p) {
    png_init_io(p, f);
    png_set_IHDR(p, info, static_cast<png_uint_32>(im.width), static_cast<png_uint_32>(im.height),
                 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(p, info, colours.data(), static_cast<int>(colours.size()));
    if (im.has_alpha())
      png_set_tRNS(p, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    png_write_info(p, info);
    for (int y = 0; y < im.height; ++y)
      png_write_row(p, indices.data() + static_cast<std::size_t>(y) * im.width);
    png_write_end(p, nullptr);
  });
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  const bool closed = f && std::fclose(f) == 0;
  if (!ran || !closed) {
    std::fprintf(stderr, "png_tool: cannot write %s\n", argv[3]);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "make") return cmd_make(argc, argv);
  if (cmd == "same") return cmd_same(argc, argv);
  if (cmd == "palette") return cmd_palette(argc, argv);
  return usage();
}
