// SPDX-License-Identifier: GPL-3.0-or-later
// Checks one run of blenvex in the real host: given the drawable as it was
// saved before the filter and as it was saved after, and the selection
// bounds in the drawable's own coordinates, it computes the expected result
// with the plain reference rule and compares every byte.
//
//   blenvex_check BEFORE.png AFTER.png X1 Y1 X2 Y2 [options]
//     --mask MASK.png     the selection as a grey image of the drawable's
//                         size: where it is 255 the pixel must be the rule's,
//                         where it is 0 the pixel must be unchanged, and
//                         partly selected pixels (the host's blend) are
//                         skipped
//     --min-changed N     fail unless the rule changes at least N pixels, so
//                         that a fixture which stopped exercising the rule is
//                         noticed rather than passing on unchanged pixels
//     --tile              BEFORE is a tile that repeats (bounds: the whole
//                         image): the rule's result is the middle of a 3 x 3
//                         grid of copies of BEFORE smoothed as one image
//
// Exit status: 0 when every byte matches, 1 on a mismatch, 2 on bad usage or
// unreadable files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/plain_rule.h"
#include "tests/support/png_io.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: blenvex_check BEFORE.png AFTER.png X1 Y1 X2 Y2 "
               "[--mask MASK.png] [--min-changed N] [--tile]\n");
  return 2;
}

bool parse_int(const char *text, int *value) {
  char *end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -(1L << 30) || v > (1L << 30)) return false;
  *value = static_cast<int>(v);
  return true;
}

std::string bytes_text(const std::uint8_t *p, int bpp) {
  std::string s = "[";
  for (int j = 0; j < bpp; ++j) {
    if (j) s += ' ';
    s += std::to_string(p[j]);
  }
  return s + "]";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 7) return usage();
  const std::string before_path = argv[1], after_path = argv[2];
  int x1, y1, x2, y2;
  if (!parse_int(argv[3], &x1) || !parse_int(argv[4], &y1) || !parse_int(argv[5], &x2) ||
      !parse_int(argv[6], &y2))
    return usage();
  std::string mask_path;
  int min_changed = 0;
  bool tile = false;
  for (int i = 7; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--mask" && i + 1 < argc) {
      mask_path = argv[++i];
    } else if (opt == "--min-changed" && i + 1 < argc) {
      if (!parse_int(argv[++i], &min_changed)) return usage();
    } else if (opt == "--tile") {
      tile = true;
    } else {
      return usage();
    }
  }

  png_io::Image before, after, mask;
  std::string error;
  if (!png_io::read_png(before_path, &before, &error) ||
      !png_io::read_png(after_path, &after, &error) ||
      (!mask_path.empty() && !png_io::read_png(mask_path, &mask, &error))) {
    std::fprintf(stderr, "blenvex_check: %s\n", error.c_str());
    return 2;
  }
  if (before.width != after.width || before.height != after.height || before.bpp != after.bpp) {
    std::fprintf(stderr, "blenvex_check: before is %dx%d bpp %d, after is %dx%d bpp %d\n",
                 before.width, before.height, before.bpp, after.width, after.height, after.bpp);
    return 1;
  }
  if (!mask_path.empty() &&
      (mask.width != before.width || mask.height != before.height || mask.bpp != 1)) {
    std::fprintf(stderr, "blenvex_check: mask must be grey and %dx%d\n", before.width,
                 before.height);
    return 2;
  }
  // Empty bounds (x1 = x2 or y1 = y2) are valid: nothing may change.
  if (x1 < 0 || y1 < 0 || x2 < x1 || y2 < y1 || x2 > before.width || y2 > before.height) {
    std::fprintf(stderr, "blenvex_check: bounds %d,%d..%d,%d do not fit %dx%d\n", x1, y1, x2, y2,
                 before.width, before.height);
    return 2;
  }

  const int w = before.width, h = before.height, bpp = before.bpp;
  std::vector<std::uint8_t> expected =
      plain::smooth_image(before.pixels, w, h, bpp, before.has_alpha(), x1, y1, x2, y2);
  if (tile) {
    if (x1 != 0 || y1 != 0 || x2 != w || y2 != h || !mask_path.empty()) return usage();
    const std::size_t line = static_cast<std::size_t>(w) * bpp;
    std::vector<std::uint8_t> grid(before.pixels.size() * 9);
    for (int y = 0; y < 3 * h; ++y)
      for (int k = 0; k < 3; ++k)
        std::copy_n(before.pixels.data() + (y % h) * line, line,
                    grid.data() + (static_cast<std::size_t>(y) * 3 + k) * line);
    const std::vector<std::uint8_t> all =
        plain::smooth_image(grid, 3 * w, 3 * h, bpp, before.has_alpha(), 0, 0, 3 * w, 3 * h);
    std::vector<std::uint8_t> middle;
    for (int y = h; y < 2 * h; ++y)
      middle.insert(middle.end(), all.begin() + (static_cast<std::size_t>(y) * 3 + 1) * line,
                    all.begin() + (static_cast<std::size_t>(y) * 3 + 2) * line);
    expected = middle;
  }

  long changed_by_rule = 0, compared = 0, skipped = 0, mismatches = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t off = (static_cast<std::size_t>(y) * w + x) * bpp;
      const std::uint8_t *src = before.pixels.data() + off;
      const std::uint8_t *rule = expected.data() + off;
      const std::uint8_t *got = after.pixels.data() + off;
      const std::uint8_t *want = rule;
      if (!mask_path.empty()) {
        const std::uint8_t m = *mask.at(x, y);
        if (m == 0) {
          want = src;
        } else if (m != 255) {
          ++skipped;
          continue;
        }
      }
      ++compared;
      bool rule_changes = false, differs = false;
      for (int j = 0; j < bpp; ++j) {
        rule_changes |= want[j] != src[j];
        differs |= got[j] != want[j];
      }
      changed_by_rule += rule_changes;
      if (differs) {
        if (mismatches < 10) {
          const bool inside = x >= x1 && x < x2 && y >= y1 && y < y2;
          std::fprintf(stderr,
                       "blenvex_check: pixel %d,%d (%s the bounds): before %s, expected %s, "
                       "got %s\n",
                       x, y, inside ? "inside" : "outside", bytes_text(src, bpp).c_str(),
                       bytes_text(want, bpp).c_str(), bytes_text(got, bpp).c_str());
        }
        ++mismatches;
      }
    }
  }
  std::fprintf(stderr,
               "blenvex_check: %dx%d bpp %d, bounds %d,%d..%d,%d: %ld pixels compared, %ld "
               "skipped, %ld changed by the rule, %ld mismatches\n",
               w, h, bpp, x1, y1, x2, y2, compared, skipped, changed_by_rule, mismatches);
  if (mismatches) return 1;
  if (changed_by_rule < min_changed) {
    std::fprintf(stderr,
                 "blenvex_check: the rule changes only %ld pixels here, fewer than the %d "
                 "this case needs to mean anything\n",
                 changed_by_rule, min_changed);
    return 1;
  }
  return 0;
}
