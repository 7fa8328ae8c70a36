// SPDX-License-Identifier: GPL-3.0-or-later
// A deliberately plain, independent statement of blenvex's pixel rule, used
// by the tests as the reference the fast row functions must equal byte for
// byte. It follows the rule one step at a time: substitute transparent
// neighbours, cut off flat and straight neighbourhoods, fill the nine
// sub-pixels of the 3x magnification, and average them with weights 3/5/6.
// Nothing here is shared with the plug-in's own code.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace plain {

// One pixel of up to 4 bytes, compared byte by byte.
struct Pixel {
  int bpp = 0;
  std::uint8_t b[4] = {0, 0, 0, 0};
};

inline bool same(const Pixel &p, const Pixel &q) {
  for (int j = 0; j < p.bpp; ++j)
    if (p.b[j] != q.b[j]) return false;
  return true;
}

inline Pixel pixel_at(const std::uint8_t *row, int index, int bpp) {
  Pixel p;
  p.bpp = bpp;
  for (int j = 0; j < bpp; ++j) p.b[j] = row[index * bpp + j];
  return p;
}

// The rule for the neighbourhood
//   A B C
//   D E F
//   G H I
// with `bpp` bytes per pixel; writes bpp bytes to out.
inline void smooth(Pixel A, Pixel B, Pixel C, Pixel D, Pixel E, Pixel F, Pixel G, Pixel H, Pixel I,
                   bool has_alpha, std::uint8_t *out) {
  const int bpp = E.bpp;
  const int a = bpp - 1;
  if (has_alpha && E.b[a] == 0) {
    for (int j = 0; j < bpp; ++j) out[j] = E.b[j];
    return;
  }
  if (has_alpha) {
    if (A.b[a] == 0) A = E;
    if (B.b[a] == 0) B = E;
    if (C.b[a] == 0) C = E;
    if (D.b[a] == 0) D = E;
    if (F.b[a] == 0) F = E;
    if (G.b[a] == 0) G = H;
    if (I.b[a] == 0) I = H;
    // H stays as it is, transparent or not.
  }
  if (same(B, H) || same(D, F)) {
    for (int j = 0; j < bpp; ++j) out[j] = E.b[j];
    return;
  }
  Pixel block[9];  // E0 .. E8, row by row
  block[0] = same(D, B) ? D : E;
  block[1] = ((same(D, B) && !same(E, C)) || (same(B, F) && !same(E, A))) ? B : E;
  block[2] = same(B, F) ? F : E;
  block[3] = ((same(D, B) && !same(E, G)) || (same(D, H) && !same(E, A))) ? D : E;
  block[4] = E;
  block[5] = ((same(B, F) && !same(E, I)) || (same(H, F) && !same(E, C))) ? F : E;
  block[6] = same(D, H) ? D : E;
  block[7] = ((same(D, H) && !same(E, I)) || (same(H, F) && !same(E, G))) ? H : E;
  block[8] = same(H, F) ? F : E;
  const int weight[9] = {3, 5, 3, 5, 6, 5, 3, 5, 3};
  for (int j = 0; j < bpp; ++j) {
    int sum = 19;
    for (int k = 0; k < 9; ++k) sum += weight[k] * block[k].b[j];
    out[j] = static_cast<std::uint8_t>(sum / 38);
  }
}

// A whole image, rows of width*bpp bytes, smoothed inside the bounds
// [x1,x2) x [y1,y2) as the plug-in does it: rows are clamped to the bounds
// vertically, columns to the image horizontally, and pixels outside the
// bounds keep their value.
inline std::vector<std::uint8_t> smooth_image(const std::vector<std::uint8_t> &src, int width,
                                              int height, int bpp, bool has_alpha, int x1, int y1,
                                              int x2, int y2) {
  std::vector<std::uint8_t> dst = src;
  auto clampi = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
  auto at = [&](int x, int y) {
    x = clampi(x, 0, width - 1);
    y = clampi(y, y1, y2 - 1);
    return pixel_at(src.data() + static_cast<size_t>(y) * width * bpp, x, bpp);
  };
  (void)height;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x)
      smooth(at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1), at(x - 1, y), at(x, y), at(x + 1, y),
             at(x - 1, y + 1), at(x, y + 1), at(x + 1, y + 1), has_alpha,
             dst.data() + (static_cast<size_t>(y) * width + x) * bpp);
  return dst;
}

}  // namespace plain
