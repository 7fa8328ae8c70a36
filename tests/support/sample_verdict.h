// SPDX-License-Identifier: GPL-3.0-or-later
// The verdict of the PNG checkers (check16, gegl_png_check) on a smoothing,
// sample by sample: every sample of the result must be the reference rule's,
// and the rule must have changed some of the picture (else the check proved
// nothing). Says the first five mismatches and the count on stderr.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// 0 when `after` equals `want` and `want` differs from `before` somewhere,
// else 1. The images are width pixels wide, of `channels` samples a pixel,
// of `depth` bits a sample in the file; `name` starts every line.
inline int sample_verdict(const char *name, const std::vector<std::uint16_t> &want,
                          const std::vector<std::uint16_t> &before,
                          const std::vector<std::uint16_t> &after, int width, int height,
                          int channels, int depth) {
  long wrong = 0, changed = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    changed += want[i] != before[i];
    if (want[i] != after[i] && wrong++ < 5)
      std::fprintf(stderr, "%s: sample %zu (pixel %zu,%zu): expected %u, got %u\n", name, i,
                   i / channels % width, i / channels / width, want[i], after[i]);
  }
  std::fprintf(stderr,
               "%s: %dx%d, %d channels, %d bits: %ld samples changed by the rule, %ld "
               "mismatches\n",
               name, width, height, channels, depth, changed, wrong);
  return wrong == 0 && changed > 0 ? 0 : 1;
}
