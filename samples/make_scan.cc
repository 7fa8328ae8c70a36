// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a clean drawing look as it comes off a scanner and out of a camera
// or a scanner's JPEG: samples/map-scan.jpg from samples/map-sheet.png,
// and the large scans of the benches.
//
//   make_scan IN OUT.jpg [QUALITY [COLOUR...]]
//
// IN (any image libvips reads; 8-bit RGB used, alpha dropped) gets what a
// hand-painted sheet and its scanner add: flecks of each of the COLOURS
// (rrggbb; default ff0000 and 0000ff) spattered over the bare paper, a dot of 3
// to 5 pixels across for about every 4000 pixels; the red and blue sensors
// a pixel out of register (red read one pixel to the left, blue one to the
// right), which fringes dark lines with colour; a scanner's blur (the
// binomial kernel 1 4 6 4 1 across and down); the scanner's response
// (white to about 250, black to about 6); noise of about 3.5 levels. All of
// it is drawn from a hash of the position and channel, with no random
// generator, and saved as a JPEG of QUALITY (default 85) with IN's
// resolution. The same IN gives the same pixels before the JPEG step on
// every machine; the JPEG's bytes are those of the system's libjpeg.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <vips/vips8>

#include "tests/support/mix_bits.h"

namespace {

[[noreturn]] void fail(const std::string &why) {
  std::fprintf(stderr, "make_scan: %s\n", why.c_str());
  std::exit(2);
}

// About normal, mean 0 and deviation 1: the sum of four uniform values.
double noise_at(std::uint64_t x, std::uint64_t y, std::uint64_t c) {
  double sum = 0;
  for (std::uint64_t i = 0; i < 4; ++i)
    sum += mix_bits((y << 36) ^ (x << 8) ^ (c << 4) ^ i) / 4294967296.0 - 0.5;
  return sum * std::sqrt(3.0);  // four uniforms of variance 1/12
}

// The scanner's response per channel: gain and offset.
constexpr double kGain[3] = {0.955, 0.96, 0.94};
constexpr double kOffset[3] = {6, 5, 9};
constexpr double kNoise = 3.5;

}  // namespace

int main(int argc, char **argv) {
  if (VIPS_INIT(argv[0])) fail("libvips does not start");
  if (argc < 3) fail("usage: make_scan IN OUT.jpg [QUALITY [COLOUR...]]");
  const int quality = argc >= 4 ? std::atoi(argv[3]) : 85;
  std::vector<std::uint8_t> flecks;
  for (int i = 4; i < argc; ++i) {
    unsigned r, g, b;
    if (std::sscanf(argv[i], "%2x%2x%2x", &r, &g, &b) != 3) fail("a colour is rrggbb");
    flecks.insert(flecks.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(b)});
  }
  if (flecks.empty()) flecks = {255, 0, 0, 0, 0, 255};
  try {
    vips::VImage in = vips::VImage::new_from_file(argv[1]);
    if (in.bands() == 4 || in.bands() == 2) in = in.flatten();
    if (in.bands() == 1) in = in.bandjoin({in, in});
    in = in.cast(VIPS_FORMAT_UCHAR);
    const int w = in.width(), h = in.height();
    std::size_t size = 0;
    auto *src = static_cast<std::uint8_t *>(in.write_to_memory(&size));
    if (size != static_cast<std::size_t>(w) * h * 3) fail("not an RGB image");

    // The flecks: a dot centred at each position whose hash falls below
    // one in kFleckEvery, of radius 1 to 2, in a colour picked by the hash.
    constexpr std::uint32_t kFleckEvery = 4000;
    const int n_flecks = static_cast<int>(flecks.size() / 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t hit =
            mix_bits((std::uint64_t{0x5eed} << 48) ^ (static_cast<std::uint64_t>(y) << 24) ^ x);
        const std::uint8_t *at = src + (static_cast<std::size_t>(y) * w + x) * 3;
        if (hit % kFleckEvery != 0 || std::min({at[0], at[1], at[2]}) < 200)
          continue;  // paper only
        const std::uint32_t more = mix_bits(hit);
        const double radius = 1 + (more % 3) * 0.5;
        const std::uint8_t *ink = &flecks[3 * ((more / 3) % n_flecks)];
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= w || py >= h || dx * dx + dy * dy > radius * radius)
              continue;
            std::copy(ink, ink + 3, src + (static_cast<std::size_t>(py) * w + px) * 3);
          }
      }

    // Blur across into `across` (sums times 16), then down, edges repeated;
    // red is read one pixel to the left, blue one to the right.
    std::vector<std::uint16_t> across(size);
    const int k[5] = {1, 4, 6, 4, 1};
    const int shift[3] = {-1, 0, 1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int i = -2; i <= 2; ++i) {
            const int xs = x + i + shift[c];
            const int xi = xs < 0 ? 0 : xs >= w ? w - 1 : xs;
            sum += k[i + 2] * src[(static_cast<std::size_t>(y) * w + xi) * 3 + c];
          }
          across[(static_cast<std::size_t>(y) * w + x) * 3 + c] = static_cast<std::uint16_t>(sum);
        }
    std::vector<std::uint8_t> out(size);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int i = -2; i <= 2; ++i) {
            const int yi = y + i < 0 ? 0 : y + i >= h ? h - 1 : y + i;
            sum += k[i + 2] * across[(static_cast<std::size_t>(yi) * w + x) * 3 + c];
          }
          const double v = sum / 256.0 * kGain[c] + kOffset[c] + kNoise * noise_at(x, y, c);
          out[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
              static_cast<std::uint8_t>(v < 0     ? 0
                                        : v > 255 ? 255
                                                  : std::lround(v));
        }
    g_free(src);

    vips::VImage scan =
        vips::VImage::new_from_memory(out.data(), out.size(), w, h, 3, VIPS_FORMAT_UCHAR);
    scan = scan.copy(vips::VImage::option()
                         ->set("interpretation", VIPS_INTERPRETATION_sRGB)
                         ->set("xres", in.xres())
                         ->set("yres", in.yres()));
    scan.jpegsave(argv[2], vips::VImage::option()->set("Q", quality));
  } catch (const vips::VError &e) {
    fail(e.what());
  }
  return 0;
}
