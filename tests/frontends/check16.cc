// SPDX-License-Identifier: GPL-3.0-or-later
// Checks a 16-bit smoothing: AFTER.png must be exactly what the plain typed
// reference rule makes of BEFORE.png, every sample in 16 bits. Both files
// are 16-bit grey, grey+alpha, RGB or RGBA PNGs, read with libpng as they
// are stored (no conversion).
//
//   check16 BEFORE.png AFTER.png [--tile]
//
// With --tile BEFORE is a tile that repeats: the rule's result is the middle
// of a 3 x 3 grid of copies of it smoothed as one image.
//
// Exit status: 0 when every sample matches, 1 on a mismatch, 2 on bad usage
// or files that are not such PNGs.
#include <png.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/plain_rule_typed.h"
#include "tests/support/png_guard.h"

namespace {

struct Image16 {
  int width = 0, height = 0, channels = 0;
  std::vector<std::uint16_t> samples;
};

bool read16(const char *path, Image16 *im) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    if (png) png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(f);
    return false;
  }
  // The libpng calls run guarded (tests/support/png_guard.h); the row
  // pointers and the answer live here, outside the error jump.
  std::vector<png_bytep> rows;
  bool sixteen = false;
  const bool ran = png_io::run_guarded(png, [&](png_structp p) {
    png_init_io(p, f);
    png_read_info(p, info);
    sixteen =
        png_get_bit_depth(p, info) == 16 && png_get_color_type(p, info) != PNG_COLOR_TYPE_PALETTE;
    if (!sixteen) return;
    png_set_swap(p);  // samples in the machine's byte order (little-endian here)
    im->width = static_cast<int>(png_get_image_width(p, info));
    im->height = static_cast<int>(png_get_image_height(p, info));
    im->channels = png_get_channels(p, info);
    im->samples.resize(static_cast<std::size_t>(im->width) * im->height * im->channels);
    rows.resize(im->height);
    for (int y = 0; y < im->height; ++y)
      rows[y] = reinterpret_cast<png_bytep>(im->samples.data() +
                                            static_cast<std::size_t>(y) * im->width * im->channels);
    png_read_image(p, rows.data());
  });
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ran && sixteen;
}

}  // namespace

int main(int argc, char **argv) {
  const bool tile = argc == 4 && std::string(argv[3]) == "--tile";
  if (argc != 3 && !tile) {
    std::fprintf(stderr, "usage: check16 BEFORE.png AFTER.png [--tile]\n");
    return 2;
  }
  Image16 a, b;
  if (!read16(argv[1], &a) || !read16(argv[2], &b)) {
    std::fprintf(stderr, "check16: both files must be 16-bit grey, grey+alpha, RGB or RGBA PNGs\n");
    return 2;
  }
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) {
    std::fprintf(stderr, "check16: the two images differ in size or layout\n");
    return 1;
  }
  const bool alpha = a.channels == 2 || a.channels == 4;
  std::vector<std::uint16_t> want = plain_typed::smooth_image<std::uint16_t>(
      a.samples, a.width, a.height, a.channels, alpha, 0, 0, a.width, a.height);
  if (tile) {
    const std::size_t line = static_cast<std::size_t>(a.width) * a.channels;
    std::vector<std::uint16_t> grid(a.samples.size() * 9);
    for (int y = 0; y < 3 * a.height; ++y)
      for (int k = 0; k < 3; ++k)
        std::copy_n(a.samples.data() + (y % a.height) * line, line,
                    grid.data() + (static_cast<std::size_t>(y) * 3 + k) * line);
    const std::vector<std::uint16_t> all = plain_typed::smooth_image<std::uint16_t>(
        grid, 3 * a.width, 3 * a.height, a.channels, alpha, 0, 0, 3 * a.width, 3 * a.height);
    want.clear();
    for (int y = a.height; y < 2 * a.height; ++y)
      want.insert(want.end(), all.begin() + (static_cast<std::size_t>(y) * 3 + 1) * line,
                  all.begin() + (static_cast<std::size_t>(y) * 3 + 2) * line);
  }
  long wrong = 0, changed = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    changed += want[i] != a.samples[i];
    if (want[i] != b.samples[i] && wrong++ < 5)
      std::fprintf(stderr, "check16: sample %zu: expected %u, got %u\n", i, want[i], b.samples[i]);
  }
  std::fprintf(stderr, "check16: %ld samples changed by the rule, %ld mismatches\n", changed,
               wrong);
  return wrong == 0 && changed > 0 ? 0 : 1;
}
