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
//   png_tool rects WIDTH HEIGHT GROUND [COLOUR@X,Y,WxH]... OUT.png
//       an 8-bit image of the colour GROUND with each rectangle filled in
//       its COLOUR, later ones over earlier ones. A colour is hex bytes
//       (an optional '#', then 2, 4, 6 or 8 digits: grey, grey+alpha, RGB,
//       RGBA); the ground's length sets the layout and every colour has it
//   png_tool alpha IN.png OUT.png [COLOUR=ALPHA]...
//       the grey or RGB image IN with an alpha channel: ALPHA (0-255) on
//       the pixels of each COLOUR, 255 on the rest; colours keep their bytes
//   png_tool trns IN.png COLOUR OUT.png
//       the grey or RGB image IN as the same kind of PNG with a tRNS chunk
//       that makes COLOUR its one transparent value
//   png_tool rgb IN.png OUT.png
//       the grey or grey+alpha image IN as RGB or RGBA, grey in each channel
//   png_tool deep IN.png OUT.png
//       IN as a 16-bit PNG of the same layout, every sample times 257
//   png_tool grey-bits IN.png BITS OUT.png EIGHT.png
//       the grey image IN at 1, 2 or 4 bits a sample, each value rounded
//       to the nearest level, and in EIGHT.png the 8-bit grey that the
//       levels stand for (level * 255 / (2^BITS - 1)), as decoders give it
//
// These write the same bytes on every machine: the tests' fixtures are
// made with them rather than with an image program whose output depends on
// its version. Exit status 2 on bad usage or unreadable files.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <png.h>

#include "tests/support/mix_bits.h"
#include "tests/support/png_guard.h"
#include "tests/support/png_io.h"

namespace {

// A hash of the position, so every pixel's random choice depends only on
// where it is, not on the order of generation.
std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
  std::uint64_t v = (static_cast<std::uint64_t>(x) << 32) ^ (y * 0x9E3779B9u) ^
                    (static_cast<std::uint64_t>(salt) << 16);
  return mix_bits(v);
}

// Palette entries per layout: colour bytes only; alpha is chosen apart.
const std::uint8_t kGrey[6] = {0, 255, 90, 170, 30, 220};
const std::uint8_t kRgb[6][3] = {{20, 24, 40},  {240, 200, 60},  {200, 40, 50},
                                 {60, 160, 90}, {250, 250, 250}, {70, 90, 220}};

void put(png_io::Image *im, int x, int y, int index, std::uint8_t alpha, bool random_colour) {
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
        } else if (x >= w * 5 / 10 && x < w * 7 / 10 && y >= h * 6 / 10 && y < h * 9 / 10) {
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
    for (int x = 0; x < im->width; ++x) put(im, x, y, (hash3(x, y, 3) & 1) ? 4 : 0, 255, false);
}

void make_flat(png_io::Image *im) {
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x) put(im, x, y, 5, 255, false);
}

// A PNG as it is to be stored: any colour type and bit depth, rows already
// packed, with an optional palette (and its alphas) or tRNS colour.
struct Encoded {
  int width = 0, height = 0, bit_depth = 8, color_type = PNG_COLOR_TYPE_GRAY;
  std::size_t row_bytes = 0;
  std::vector<png_byte> rows;  // height rows of row_bytes bytes
  std::vector<png_color> palette;
  std::vector<png_byte> palette_alpha;
  bool has_trns_colour = false;
  png_color_16 trns_colour = {};
};

bool write_encoded(const char *path, const Encoded &e) {
  std::FILE *f = std::fopen(path, "wb");
  png_structp png =
      f ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The libpng calls run guarded (png_guard.h): everything they write is
  // built beforehand and only read inside.
  const bool ran =
      info && png_io::run_guarded(png, [&](png_structp p) {
        png_init_io(p, f);
        png_set_IHDR(p, info, static_cast<png_uint_32>(e.width), static_cast<png_uint_32>(e.height),
                     e.bit_depth, e.color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (!e.palette.empty())
          png_set_PLTE(p, info, e.palette.data(), static_cast<int>(e.palette.size()));
        if (!e.palette_alpha.empty())
          png_set_tRNS(p, info, e.palette_alpha.data(), static_cast<int>(e.palette_alpha.size()),
                       nullptr);
        if (e.has_trns_colour) png_set_tRNS(p, info, nullptr, 0, &e.trns_colour);
        png_write_info(p, info);
        for (int y = 0; y < e.height; ++y)
          png_write_row(p, e.rows.data() + static_cast<std::size_t>(y) * e.row_bytes);
        png_write_end(p, nullptr);
      });
  if (png) png_destroy_write_struct(&png, &info);
  const bool closed = f && std::fclose(f) == 0;
  if (!ran || !closed) {
    std::fprintf(stderr, "png_tool: cannot write %s\n", path);
    return false;
  }
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: png_tool make art|noise|flat WIDTH HEIGHT BPP OUT.png\n"
               "       png_tool same A.png B.png\n"
               "       png_tool palette IN.png OUT.png\n"
               "       png_tool rects WIDTH HEIGHT GROUND [COLOUR@X,Y,WxH]... OUT.png\n"
               "       png_tool alpha IN.png OUT.png [COLOUR=ALPHA]...\n"
               "       png_tool trns IN.png COLOUR OUT.png\n"
               "       png_tool rgb IN.png OUT.png\n"
               "       png_tool deep IN.png OUT.png\n"
               "       png_tool grey-bits IN.png BITS OUT.png EIGHT.png\n");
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
    std::fprintf(stderr, "png_tool: %dx%d bpp %d against %dx%d bpp %d\n", a.width, a.height, a.bpp,
                 b.width, b.height, b.bpp);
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
      const std::uint8_t r = p[0], g = colour_bytes == 3 ? p[1] : p[0],
                         b = colour_bytes == 3 ? p[2] : p[0];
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
  Encoded out;
  out.width = im.width;
  out.height = im.height;
  out.bit_depth = 8;
  out.color_type = PNG_COLOR_TYPE_PALETTE;
  out.row_bytes = static_cast<std::size_t>(im.width);
  out.rows = std::move(indices);
  out.palette = std::move(colours);
  if (im.has_alpha()) out.palette_alpha = std::move(alphas);
  return write_encoded(argv[3], out) ? 0 : 2;
}

bool read_or_say(const char *path, png_io::Image *im) {
  std::string error;
  if (png_io::read_png(path, im, &error)) return true;
  std::fprintf(stderr, "png_tool: %s\n", error.c_str());
  return false;
}

bool write_or_say(const char *path, const png_io::Image &im) {
  std::string error;
  if (png_io::write_png(path, im, &error)) return true;
  std::fprintf(stderr, "png_tool: %s\n", error.c_str());
  return false;
}

// A colour as hex bytes ("#ff0000", "80", "20408000"); false when TEXT is
// not one, or not BPP bytes long when BPP is given (non-zero).
bool parse_colour(const std::string &text, int bpp, std::vector<std::uint8_t> *bytes) {
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.empty() || hex.size() % 2 || hex.size() > 8) return false;
  if (bpp && hex.size() != static_cast<std::size_t>(2 * bpp)) return false;
  bytes->clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
      return false;
    bytes->push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return true;
}

bool same_colour(const std::uint8_t *p, const std::vector<std::uint8_t> &colour) {
  for (std::size_t j = 0; j < colour.size(); ++j)
    if (p[j] != colour[j]) return false;
  return true;
}

int cmd_rects(int argc, char **argv) {
  if (argc < 6) return usage();
  const int w = parse_positive(argv[2]), h = parse_positive(argv[3]);
  std::vector<std::uint8_t> ground;
  if (w < 0 || h < 0 || !parse_colour(argv[4], 0, &ground)) return usage();
  const int bpp = static_cast<int>(ground.size());
  png_io::Image im = png_io::make_image(w, h, bpp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int j = 0; j < bpp; ++j) im.at(x, y)[j] = ground[j];
  for (int i = 5; i < argc - 1; ++i) {
    const std::string arg = argv[i];
    const std::size_t at = arg.find('@');
    std::vector<std::uint8_t> colour;
    int x0 = -1, y0 = -1, rw = 0, rh = 0;
    char end = 0;
    if (at == std::string::npos || !parse_colour(arg.substr(0, at), bpp, &colour) ||
        std::sscanf(arg.c_str() + at + 1, "%d,%d,%dx%d%c", &x0, &y0, &rw, &rh, &end) != 4 ||
        x0 < 0 || y0 < 0 || rw <= 0 || rh <= 0 || x0 + rw > w || y0 + rh > h) {
      std::fprintf(stderr,
                   "png_tool: '%s' is not COLOUR@X,Y,WxH inside %dx%d in the ground's layout\n",
                   argv[i], w, h);
      return 2;
    }
    for (int y = y0; y < y0 + rh; ++y)
      for (int x = x0; x < x0 + rw; ++x)
        for (int j = 0; j < bpp; ++j) im.at(x, y)[j] = colour[j];
  }
  return write_or_say(argv[argc - 1], im) ? 0 : 2;
}

int cmd_alpha(int argc, char **argv) {
  if (argc < 4) return usage();
  png_io::Image im;
  if (!read_or_say(argv[2], &im)) return 2;
  if (im.has_alpha()) {
    std::fprintf(stderr, "png_tool: %s has an alpha channel already\n", argv[2]);
    return 2;
  }
  std::vector<std::vector<std::uint8_t>> colours;
  std::vector<std::uint8_t> alphas;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    std::vector<std::uint8_t> colour;
    char *end = nullptr;
    const long a = eq == std::string::npos ? -1 : std::strtol(arg.c_str() + eq + 1, &end, 10);
    if (eq == std::string::npos || !parse_colour(arg.substr(0, eq), im.bpp, &colour) ||
        end == arg.c_str() + eq + 1 || *end != '\0' || a < 0 || a > 255) {
      std::fprintf(stderr, "png_tool: '%s' is not COLOUR=ALPHA in the image's layout\n", argv[i]);
      return 2;
    }
    colours.push_back(colour);
    alphas.push_back(static_cast<std::uint8_t>(a));
  }
  png_io::Image out = png_io::make_image(im.width, im.height, im.bpp + 1);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const std::uint8_t *p = im.at(x, y);
      std::uint8_t *q = out.at(x, y);
      for (int j = 0; j < im.bpp; ++j) q[j] = p[j];
      q[im.bpp] = 255;
      for (std::size_t c = 0; c < colours.size(); ++c)
        if (same_colour(p, colours[c])) {
          q[im.bpp] = alphas[c];
          break;
        }
    }
  }
  return write_or_say(argv[3], out) ? 0 : 2;
}

// The 8-bit samples of IM as PNG rows of the same colour type.
std::vector<png_byte> samples_of(const png_io::Image &im) {
  return std::vector<png_byte>(im.pixels.begin(), im.pixels.end());
}

int cmd_trns(int argc, char **argv) {
  if (argc != 5) return usage();
  png_io::Image im;
  if (!read_or_say(argv[2], &im)) return 2;
  std::vector<std::uint8_t> colour;
  if (im.has_alpha() || !parse_colour(argv[3], im.bpp, &colour)) {
    std::fprintf(stderr, "png_tool: trns needs a grey or RGB image and a colour of its layout\n");
    return 2;
  }
  Encoded out;
  out.width = im.width;
  out.height = im.height;
  out.bit_depth = 8;
  out.color_type = png_io::color_type_of_bpp(im.bpp);
  out.row_bytes = static_cast<std::size_t>(im.width) * im.bpp;
  out.rows = samples_of(im);
  out.has_trns_colour = true;
  if (im.bpp == 1) {
    out.trns_colour.gray = colour[0];
  } else {
    out.trns_colour.red = colour[0];
    out.trns_colour.green = colour[1];
    out.trns_colour.blue = colour[2];
  }
  return write_encoded(argv[4], out) ? 0 : 2;
}

int cmd_rgb(int argc, char **argv) {
  if (argc != 4) return usage();
  png_io::Image im;
  if (!read_or_say(argv[2], &im)) return 2;
  if (im.bpp > 2) {
    std::fprintf(stderr, "png_tool: %s is not grey or grey+alpha\n", argv[2]);
    return 2;
  }
  png_io::Image out = png_io::make_image(im.width, im.height, im.bpp + 2);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const std::uint8_t *p = im.at(x, y);
      std::uint8_t *q = out.at(x, y);
      q[0] = q[1] = q[2] = p[0];
      if (im.has_alpha()) q[3] = p[1];
    }
  }
  return write_or_say(argv[3], out) ? 0 : 2;
}

int cmd_deep(int argc, char **argv) {
  if (argc != 4) return usage();
  png_io::Image im;
  if (!read_or_say(argv[2], &im)) return 2;
  Encoded out;
  out.width = im.width;
  out.height = im.height;
  out.bit_depth = 16;
  out.color_type = png_io::color_type_of_bpp(im.bpp);
  out.row_bytes = static_cast<std::size_t>(im.width) * im.bpp * 2;
  // v * 257 is the byte v twice, in either byte order.
  out.rows.reserve(im.pixels.size() * 2);
  for (std::uint8_t v : im.pixels) {
    out.rows.push_back(v);
    out.rows.push_back(v);
  }
  return write_encoded(argv[3], out) ? 0 : 2;
}

int cmd_grey_bits(int argc, char **argv) {
  if (argc != 6) return usage();
  const std::string bits_text = argv[3];
  const int bits = bits_text == "1" ? 1 : bits_text == "2" ? 2 : bits_text == "4" ? 4 : 0;
  png_io::Image im;
  if (!bits) return usage();
  if (!read_or_say(argv[2], &im)) return 2;
  if (im.bpp != 1) {
    std::fprintf(stderr, "png_tool: %s is not grey\n", argv[2]);
    return 2;
  }
  const int top = (1 << bits) - 1;
  Encoded out;
  out.width = im.width;
  out.height = im.height;
  out.bit_depth = bits;
  out.color_type = PNG_COLOR_TYPE_GRAY;
  out.row_bytes = (static_cast<std::size_t>(im.width) * bits + 7) / 8;
  out.rows.assign(out.row_bytes * im.height, 0);
  png_io::Image eight = png_io::make_image(im.width, im.height, 1);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const int level = (im.at(x, y)[0] * top + 127) / 255;
      eight.at(x, y)[0] = static_cast<std::uint8_t>(level * 255 / top);
      // Samples packed from the high bits of each byte down.
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      out.rows[y * out.row_bytes + bit / 8] |=
          static_cast<png_byte>(level << (8 - bits - static_cast<int>(bit % 8)));
    }
  }
  return write_encoded(argv[4], out) && write_or_say(argv[5], eight) ? 0 : 2;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "make") return cmd_make(argc, argv);
  if (cmd == "same") return cmd_same(argc, argv);
  if (cmd == "palette") return cmd_palette(argc, argv);
  if (cmd == "rects") return cmd_rects(argc, argv);
  if (cmd == "alpha") return cmd_alpha(argc, argv);
  if (cmd == "trns") return cmd_trns(argc, argv);
  if (cmd == "rgb") return cmd_rgb(argc, argv);
  if (cmd == "deep") return cmd_deep(argc, argv);
  if (cmd == "grey-bits") return cmd_grey_bits(argc, argv);
  return usage();
}
