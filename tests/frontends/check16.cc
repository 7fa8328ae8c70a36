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
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/plain_rule_typed.h"
#include "tests/support/png_io.h"
#include "tests/support/sample_verdict.h"

int main(int argc, char **argv) {
  const bool tile = argc == 4 && std::string(argv[3]) == "--tile";
  if (argc != 3 && !tile) {
    std::fprintf(stderr, "usage: check16 BEFORE.png AFTER.png [--tile]\n");
    return 2;
  }
  png_io::Samples a, b;
  if (!png_io::read_samples(argv[1], &a) || !png_io::read_samples(argv[2], &b) || a.depth != 16 ||
      b.depth != 16) {
    std::fprintf(stderr, "check16: both files must be 16-bit grey, grey+alpha, RGB or RGBA PNGs\n");
    return 2;
  }
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) {
    std::fprintf(stderr, "check16: the two images differ in size or layout\n");
    return 1;
  }
  const bool alpha = a.channels == 2 || a.channels == 4;
  const std::vector<std::uint16_t> want =
      tile
          ? plain_typed::smooth_tile<std::uint16_t>(a.samples, a.width, a.height, a.channels, alpha)
          : plain_typed::smooth_image<std::uint16_t>(a.samples, a.width, a.height, a.channels,
                                                     alpha, 0, 0, a.width, a.height);
  return sample_verdict("check16", want, a.samples, b.samples, a.width, a.height, a.channels,
                        a.depth);
}
