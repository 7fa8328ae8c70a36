// SPDX-License-Identifier: GPL-3.0-or-later
// The plain reference that metrivex-area's --tolerance and --min-region are
// held to in the front-end tests, and the noisy fixtures they measure.
//
//   tolerance_check noise IN.png OUT.png AMOUNT SEED
//       IN (8-bit, any layout) with every colour channel moved by a
//       whole number from -AMOUNT to AMOUNT, drawn from a hash of the
//       position, channel and SEED: the same bytes on every run.
//   tolerance_check measure FILE T N COLOUR...
//       reads FILE with libvips (8 or 16 bits a sample; alpha dropped;
//       grey as R = G = B), gives each pixel to the nearest COLOUR
//       (rrggbb) within the CIEDE2000 difference T, the first on a tie,
//       or to none (T 0: the exact colour only), labels each colour's
//       pixels by a flood fill through the 8 neighbours and leaves out the
//       regions of fewer than N pixels. Prints, per COLOUR as given:
//         pixels #rrggbb COUNT
//       then each region kept, numbered per colour in raster order:
//         region #rrggbb K PIXELS LEFT TOP WIDTH HEIGHT
//   tolerance_check differ A B
//       the largest and the mean difference of two images' samples, as
//       libvips reads them (the same size and layout, 8 bits a sample)
//   tolerance_check picture FILE T N OUT.png COLOUR...
//       what `measure` counts, as a picture: each counted pixel in its
//       colour, every other pixel a light grey of its own lightness, so
//       that the drawing shows faintly behind what counts
//
// The rule itself is tests/support/nearest_colour.h's plain one.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <vips/vips8>

#include "area_measure/core/colour_rule.h"
#include "tests/support/flood_fill.h"
#include "tests/support/mix_bits.h"
#include "tests/support/nearest_colour.h"
#include "tests/support/png_io.h"

namespace {

[[noreturn]] void fail(const std::string &why) {
  std::fprintf(stderr, "tolerance_check: %s\n", why.c_str());
  std::exit(2);
}

int noise(int argc, char **argv) {
  if (argc != 6) fail("noise IN.png OUT.png AMOUNT SEED");
  png_io::Image im;
  std::string error;
  if (!png_io::read_png(argv[2], &im, &error)) fail(error);
  const int amount = std::atoi(argv[4]);
  const std::uint64_t seed = std::strtoull(argv[5], nullptr, 10);
  const int colour = im.bpp >= 3 ? 3 : 1;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      for (int c = 0; c < colour; ++c) {
        std::uint8_t *p = im.at(x, y) + c;
        const std::uint64_t key = (seed << 40) ^ (static_cast<std::uint64_t>(y) << 20) ^
                                  (static_cast<std::uint64_t>(x) << 2) ^
                                  static_cast<std::uint64_t>(c);
        const int d =
            static_cast<int>(mix_bits(key) % static_cast<std::uint32_t>(2 * amount + 1)) - amount;
        const int v = *p + d;
        *p = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  if (!png_io::write_png(argv[3], im, &error)) fail(error);
  return 0;
}

// A file's pixels given to the colours: the class of each pixel, 0 for
// none, and the file's pixels as 8-bit RGB for the pictures.
struct Classed {
  int w = 0, h = 0;
  std::vector<std::uint32_t> cells;
  std::vector<std::uint8_t> rgb;
};

Classed classify(const char *file, double t, const std::vector<double> &srgb,
                 const std::vector<Lab> &legend);

int measure(int argc, char **argv) {
  if (argc < 6) fail("measure FILE T N COLOUR...");
  const double t = std::strtod(argv[3], nullptr);
  const long min = std::strtol(argv[4], nullptr, 10);
  std::vector<std::string> names;
  std::vector<Lab> legend;
  std::vector<double> srgb;
  for (int i = 5; i < argc; ++i) {
    unsigned r, g, b;
    if (std::sscanf(argv[i], "%2x%2x%2x", &r, &g, &b) != 3) fail("a colour is rrggbb");
    char name[8];
    std::snprintf(name, sizeof name, "#%02x%02x%02x", r, g, b);
    names.push_back(name);
    srgb.insert(srgb.end(), {r / 255.0, g / 255.0, b / 255.0});
    legend.push_back(lab_from_srgb(r / 255.0, g / 255.0, b / 255.0));
  }

  const Classed classed = classify(argv[2], t, srgb, legend);
  const std::vector<std::uint32_t> &cells = classed.cells;
  const int w = classed.w, h = classed.h;
  const std::vector<RegionStats> regions = flood_fill_regions(cells, w, h);
  std::vector<long long> pixels(legend.size(), 0);
  for (const RegionStats &r : regions)
    if (r.pixels >= min) pixels[r.class_id - 1] += r.pixels;
  // A colour given again after its first is that colour's too.
  std::vector<std::size_t> first_of(legend.size());
  for (std::size_t k = 0; k < legend.size(); ++k)
    first_of[k] =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), names[k]) - names.begin());
  for (std::size_t k = 0; k < legend.size(); ++k)
    std::printf("pixels %s %lld\n", names[k].c_str(), pixels[first_of[k]]);
  for (std::size_t k = 0; k < legend.size(); ++k) {
    const std::size_t first = first_of[k];
    int number = 0;
    for (const RegionStats &r : regions)
      if (r.class_id == first + 1 && r.pixels >= min)
        std::printf("region %s %d %lld %d %d %d %d\n", names[k].c_str(), ++number,
                    static_cast<long long>(r.pixels), r.left, r.top, r.right - r.left + 1,
                    r.bottom - r.top + 1);
  }
  return 0;
}

Classed classify(const char *file, double t, const std::vector<double> &srgb,
                 const std::vector<Lab> &legend) {
  vips::VImage im =
      vips::VImage::new_from_file(file, vips::VImage::option()->set("access", "sequential"));
  if (im.bands() == 2 || im.bands() == 4)
    im = im.extract_band(0, vips::VImage::option()->set("n", im.bands() - 1));
  const bool wide = im.format() == VIPS_FORMAT_USHORT;
  if (!wide && im.format() != VIPS_FORMAT_UCHAR) fail("8 or 16 bits a sample only");
  Classed out;
  out.w = im.width();
  out.h = im.height();
  const int bands = im.bands();
  std::size_t size = 0;
  void *mem = im.write_to_memory(&size);
  const double top = wide ? 65535.0 : 255.0;

  out.cells.assign(static_cast<std::size_t>(out.w) * out.h, 0);
  out.rgb.resize(out.cells.size() * 3);
  for (std::size_t i = 0; i < out.cells.size(); ++i) {
    double v[3];
    for (int c = 0; c < 3; ++c) {
      const std::size_t at = i * bands + (bands >= 3 ? c : 0);
      v[c] = (wide ? static_cast<const std::uint16_t *>(mem)[at]
                   : static_cast<const std::uint8_t *>(mem)[at]) /
             top;
      out.rgb[3 * i + c] = static_cast<std::uint8_t>(std::lround(v[c] * 255));
    }
    out.cells[i] = plain_nearest_class(legend, t, v[0], v[1], v[2], [&](std::size_t k) {
      return v[0] == srgb[3 * k] && v[1] == srgb[3 * k + 1] && v[2] == srgb[3 * k + 2];
    });
  }
  g_free(mem);
  return out;
}

int differ(int argc, char **argv) {
  if (argc != 4) fail("differ A B");
  vips::VImage a = vips::VImage::new_from_file(argv[2]), b = vips::VImage::new_from_file(argv[3]);
  if (a.width() != b.width() || a.height() != b.height() || a.bands() != b.bands() ||
      a.format() != VIPS_FORMAT_UCHAR || b.format() != VIPS_FORMAT_UCHAR)
    fail("the two images differ in size or layout");
  std::size_t na = 0, nb = 0;
  auto *pa = static_cast<std::uint8_t *>(a.write_to_memory(&na));
  auto *pb = static_cast<std::uint8_t *>(b.write_to_memory(&nb));
  int most = 0;
  double sum = 0;
  for (std::size_t i = 0; i < na && i < nb; ++i) {
    const int d = std::abs(pa[i] - pb[i]);
    most = std::max(most, d);
    sum += d;
  }
  g_free(pa);
  g_free(pb);
  std::printf("%d %.4f\n", most, na > 0 ? sum / static_cast<double>(na) : 0.0);
  return 0;
}

int picture(int argc, char **argv) {
  if (argc < 7) fail("picture FILE T N OUT.png COLOUR...");
  const double t = std::strtod(argv[3], nullptr);
  const long min = std::strtol(argv[4], nullptr, 10);
  std::vector<double> srgb;
  std::vector<Lab> legend;
  std::vector<std::uint8_t> paint;
  for (int i = 6; i < argc; ++i) {
    unsigned r, g, b;
    if (std::sscanf(argv[i], "%2x%2x%2x", &r, &g, &b) != 3) fail("a colour is rrggbb");
    paint.insert(paint.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                               static_cast<std::uint8_t>(b)});
    srgb.insert(srgb.end(), {r / 255.0, g / 255.0, b / 255.0});
    legend.push_back(lab_from_srgb(r / 255.0, g / 255.0, b / 255.0));
  }
  const Classed c = classify(argv[2], t, srgb, legend);
  // Each pixel's region size, by a flood fill of its own through the 8
  // neighbours.
  std::vector<std::int64_t> size_of(c.cells.size(), 0);
  std::vector<std::size_t> members, stack;
  for (std::size_t start = 0; start < c.cells.size(); ++start) {
    if (c.cells[start] == 0 || size_of[start] != 0) continue;
    members.clear();
    stack.assign(1, start);
    size_of[start] = -1;
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      members.push_back(at);
      const int x = static_cast<int>(at % c.w), y = static_cast<int>(at / c.w);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= c.w || ny >= c.h) continue;
          const std::size_t n = static_cast<std::size_t>(ny) * c.w + nx;
          if (c.cells[n] != c.cells[start] || size_of[n] != 0) continue;
          size_of[n] = -1;
          stack.push_back(n);
        }
    }
    for (std::size_t m : members) size_of[m] = static_cast<std::int64_t>(members.size());
  }
  png_io::Image out = png_io::make_image(c.w, c.h, 3);
  for (std::size_t i = 0; i < c.cells.size(); ++i) {
    std::uint8_t *p = out.pixels.data() + 3 * i;
    if (c.cells[i] != 0 && size_of[i] >= min) {
      std::memcpy(p, &paint[3 * (c.cells[i] - 1)], 3);
    } else {
      const double luma =
          0.2126 * c.rgb[3 * i] + 0.7152 * c.rgb[3 * i + 1] + 0.0722 * c.rgb[3 * i + 2];
      const auto grey = static_cast<std::uint8_t>(std::lround(255 - (255 - luma) * 0.3));
      p[0] = p[1] = p[2] = grey;
    }
  }
  std::string error;
  if (!png_io::write_png(argv[5], out, &error)) fail(error);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (VIPS_INIT(argv[0])) fail("libvips does not start");
  if (argc >= 2 && std::strcmp(argv[1], "noise") == 0) return noise(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "measure") == 0) return measure(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "picture") == 0) return picture(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "differ") == 0) return differ(argc, argv);
  fail(
      "usage: tolerance_check noise IN.png OUT.png AMOUNT SEED | measure FILE T N COLOUR... | "
      "picture FILE T N OUT.png COLOUR... | differ A B");
}
