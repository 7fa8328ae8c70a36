// SPDX-License-Identifier: GPL-3.0-or-later
// The plain reference rule of plain_rule.h for any channel type: uint8_t,
// uint16_t, uint32_t, float and double. Written out step by step and shared
// with nothing in the plug-in: pixels are vectors of channel values, equal
// when their bytes are equal (every channel, alpha included), transparent when
// the alpha value is 0. The weighted sum of the nine sub-pixels, taken in
// block order E0 .. E8, is rounded as (sum + 19) / 38 for integers and is
// sum / 38 in double, converted once to the channel type, for floats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace plain_typed {

template <typename T>
using Pixel = std::vector<T>;

template <typename T>
bool same(const Pixel<T> &p, const Pixel<T> &q) {
  return std::memcmp(p.data(), q.data(), p.size() * sizeof(T)) == 0;
}

template <typename T>
bool clear(const Pixel<T> &p, bool has_alpha) {
  return has_alpha && p.back() == T(0);
}

// The rule for the neighbourhood A B C / D E F / G H I.
template <typename T>
Pixel<T> smooth(Pixel<T> A, Pixel<T> B, Pixel<T> C, Pixel<T> D, const Pixel<T> &E, Pixel<T> F,
                Pixel<T> G, const Pixel<T> &H, Pixel<T> I, bool has_alpha) {
  if (clear(E, has_alpha)) return E;
  if (clear(A, has_alpha)) A = E;
  if (clear(B, has_alpha)) B = E;
  if (clear(C, has_alpha)) C = E;
  if (clear(D, has_alpha)) D = E;
  if (clear(F, has_alpha)) F = E;
  if (clear(G, has_alpha)) G = H;
  if (clear(I, has_alpha)) I = H;
  if (same(B, H) || same(D, F)) return E;
  const Pixel<T> *block[9] = {
      same(D, B) ? &D : &E,
      ((same(D, B) && !same(E, C)) || (same(B, F) && !same(E, A))) ? &B : &E,
      same(B, F) ? &F : &E,
      ((same(D, B) && !same(E, G)) || (same(D, H) && !same(E, A))) ? &D : &E,
      &E,
      ((same(B, F) && !same(E, I)) || (same(H, F) && !same(E, C))) ? &F : &E,
      same(D, H) ? &D : &E,
      ((same(D, H) && !same(E, I)) || (same(H, F) && !same(E, G))) ? &H : &E,
      same(H, F) ? &F : &E,
  };
  const int weight[9] = {3, 5, 3, 5, 6, 5, 3, 5, 3};
  Pixel<T> out(E.size());
  for (std::size_t j = 0; j < E.size(); ++j) {
    if constexpr (std::is_floating_point<T>::value) {
      double sum = 0;
      for (int k = 0; k < 9; ++k) sum += weight[k] * double((*block[k])[j]);
      out[j] = T(sum / 38);
    } else {
      unsigned long long sum = 0;
      for (int k = 0; k < 9; ++k) sum += weight[k] * (unsigned long long)((*block[k])[j]);
      out[j] = T((sum + 19) / 38);
    }
  }
  return out;
}

// A whole image of `channels` values a pixel, row-major, smoothed inside
// the bounds [x1,x2) x [y1,y2): rows clamped to the bounds, columns to the
// image, pixels outside the bounds kept.
template <typename T>
std::vector<T> smooth_image(const std::vector<T> &src, int width, int height, int channels,
                            bool has_alpha, int x1, int y1, int x2, int y2) {
  (void)height;
  std::vector<T> dst = src;
  auto at = [&](int x, int y) {
    x = x < 0 ? 0 : (x > width - 1 ? width - 1 : x);
    y = y < y1 ? y1 : (y > y2 - 1 ? y2 - 1 : y);
    const T *p = src.data() + (static_cast<std::size_t>(y) * width + x) * channels;
    return Pixel<T>(p, p + channels);
  };
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) {
      const Pixel<T> out =
          smooth<T>(at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1), at(x - 1, y), at(x, y),
                    at(x + 1, y), at(x - 1, y + 1), at(x, y + 1), at(x + 1, y + 1), has_alpha);
      std::memcpy(dst.data() + (static_cast<std::size_t>(y) * width + x) * channels, out.data(),
                  channels * sizeof(T));
    }
  return dst;
}

// The plain rule on a tile: nine copies side by side smoothed as one image,
// cut back to the middle copy.
template <typename T>
std::vector<T> smooth_tile(const std::vector<T> &in, int w, int h, int channels, bool alpha) {
  const std::size_t line = static_cast<std::size_t>(w) * channels;
  std::vector<T> grid(in.size() * 9);
  for (int y = 0; y < 3 * h; ++y)
    for (int k = 0; k < 3; ++k)
      std::copy_n(in.data() + (y % h) * line, line,
                  grid.data() + (static_cast<std::size_t>(y) * 3 + k) * line);
  const std::vector<T> all =
      smooth_image<T>(grid, 3 * w, 3 * h, channels, alpha, 0, 0, 3 * w, 3 * h);
  std::vector<T> middle;
  for (int y = h; y < 2 * h; ++y)
    middle.insert(middle.end(), all.begin() + (static_cast<std::size_t>(y) * 3 + 1) * line,
                  all.begin() + (static_cast<std::size_t>(y) * 3 + 2) * line);
  return middle;
}

}  // namespace plain_typed
