// SPDX-License-Identifier: GPL-3.0-or-later
// One pixel's share of what the tests' plain references keep of a shape of
// pixels (the flood fill's regions, the samples' painted shapes): its count,
// its bounding box and the sums of its pixels' x and y. Stats is any struct
// with the fields pixels, left, top, right, bottom, sum_x and sum_y.
#pragma once

#include <algorithm>

template <typename Stats>
void add_pixel(Stats &s, int x, int y) {
  ++s.pixels;
  s.sum_x += x;
  s.sum_y += y;
  s.left = std::min<decltype(s.left)>(s.left, x);
  s.right = std::max<decltype(s.right)>(s.right, x);
  s.top = std::min<decltype(s.top)>(s.top, y);
  s.bottom = std::max<decltype(s.bottom)>(s.bottom, y);
}
