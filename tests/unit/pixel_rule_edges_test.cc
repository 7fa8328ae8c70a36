// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of what blenvex sees beyond an image's edges: edge_source for
// both modes, and whole images smoothed with their rows laid out by it
// (repeated or wrapped columns, rows, or both) against the plain reference
// rule run on the image padded by hand with its opposite edges, in every
// pixel layout and channel type, from 1 x 1 images up.
#include "edge_smooth/core/pixel_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/plain_rule_typed.h"
#include "tests/unit/pixel_rule_types.h"

namespace {

TEST(EdgeSource, Positions) {
  const struct {
    int i, size;
    EdgeMode mode;
    int want;
  } cases[] = {
      // Inside, both modes give the position itself.
      {0, 1, EdgeMode::kRepeat, 0},
      {0, 1, EdgeMode::kWrap, 0},
      {4, 7, EdgeMode::kRepeat, 4},
      {6, 7, EdgeMode::kWrap, 6},
      // One beyond each edge.
      {-1, 7, EdgeMode::kRepeat, 0},
      {7, 7, EdgeMode::kRepeat, 6},
      {-1, 7, EdgeMode::kWrap, 6},
      {7, 7, EdgeMode::kWrap, 0},
      // A single pixel is its own neighbour either way.
      {-1, 1, EdgeMode::kWrap, 0},
      {1, 1, EdgeMode::kWrap, 0},
      {-1, 1, EdgeMode::kRepeat, 0},
      {1, 1, EdgeMode::kRepeat, 0},
      // Two pixels: each wraps onto the other.
      {-1, 2, EdgeMode::kWrap, 1},
      {2, 2, EdgeMode::kWrap, 0},
      // Further out: repeat stays at the edge, wrap goes round again.
      {-8, 7, EdgeMode::kRepeat, 0},
      {20, 7, EdgeMode::kRepeat, 6},
      {-8, 7, EdgeMode::kWrap, 6},
      {-15, 7, EdgeMode::kWrap, 6},
      {20, 7, EdgeMode::kWrap, 6},
      {14, 7, EdgeMode::kWrap, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(edge_source(c.i, c.size, c.mode), c.want)
        << c.i << " of " << c.size << (c.mode == EdgeMode::kWrap ? " wrapped" : " repeated");
}

TEST(EdgeSource, DefaultRepeatsBothAxes) {
  const Edges e;
  EXPECT_EQ(e.columns, EdgeMode::kRepeat);
  EXPECT_EQ(e.rows, EdgeMode::kRepeat);
}

// The reference's own idea of the position beyond an edge, written apart
// from edge_source: clamped, or taken modulo the size.
int beyond(int i, int size, bool wrap) {
  if (wrap) return ((i % size) + size) % size;
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// The plain rule on the image with a one-pixel frame of its opposite (or its
// own, repeated) edges added by hand, the frame cut off again.
template <typename T>
std::vector<T> reference(const std::vector<T> &img, int w, int h, int n, bool alpha, bool wrap_x,
                         bool wrap_y) {
  const int pw = w + 2, ph = h + 2;
  std::vector<T> framed(static_cast<std::size_t>(pw) * ph * n);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x)
      std::memcpy(&framed[(std::size_t(y) * pw + x) * n],
                  &img[(std::size_t(beyond(y - 1, h, wrap_y)) * w + beyond(x - 1, w, wrap_x)) * n],
                  n * sizeof(T));
  const std::vector<T> smoothed =
      plain_typed::smooth_image<T>(framed, pw, ph, n, alpha, 0, 0, pw, ph);
  std::vector<T> out(img.size());
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[std::size_t(y) * w * n], &smoothed[(std::size_t(y + 1) * pw + 1) * n],
                std::size_t(w) * n * sizeof(T));
  return out;
}

// The image smoothed as a driver does it: each padded row laid out with
// edge_source for its pads, the rows above and below picked with it, and
// the row function run over the whole row. The slack past the right pad is
// junk, which the row functions must not let into the result.
template <typename T>
std::vector<T> through_core(const std::vector<T> &img, int w, int h, int n, bool alpha,
                            Edges edges) {
  const int bpp = n * int(sizeof(T));
  const std::size_t stride = padded_row_bytes(w, bpp), line = std::size_t(w) * bpp;
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(img.data());
  std::vector<std::vector<std::uint8_t>> rows(h, std::vector<std::uint8_t>(stride, 0xA5));
  for (int y = 0; y < h; ++y) {
    std::uint8_t *r = rows[y].data();
    const std::uint8_t *src = bytes + y * line;
    std::memcpy(r + bpp, src, line);
    std::memcpy(r, src + std::size_t(edge_source(-1, w, edges.columns)) * bpp, bpp);
    std::memcpy(r + line + bpp, src + std::size_t(edge_source(w, w, edges.columns)) * bpp, bpp);
  }
  std::vector<T> out(img.size());
  const SmoothRowFn fn = select_smooth_row_for(kType<T>, n, alpha);
  for (int y = 0; y < h; ++y)
    fn(rows[edge_source(y - 1, h, edges.rows)].data(), rows[y].data(),
       rows[edge_source(y + 1, h, edges.rows)].data(), 0, w,
       reinterpret_cast<std::uint8_t *>(out.data()) + y * line);
  return out;
}

struct Size {
  int w, h;
};
// Single pixels, single rows and columns, two-pixel sides (each edge wraps
// onto the other), and images wide enough for whole SIMD groups and a tail.
constexpr Size kSizes[] = {{1, 1}, {1, 9},  {9, 1},  {2, 2}, {2, 7},
                           {7, 4}, {40, 6}, {67, 3}, {5, 33}};

struct EdgeCase {
  const char *what;
  bool wrap_x, wrap_y;
};
constexpr EdgeCase kEdgeCases[] = {
    {"repeat", false, false},
    {"wrap columns", true, false},
    {"wrap rows", false, true},
    {"wrap both", true, true},
};

// Pixel layouts by channel count: grey, grey+alpha, RGB, RGBA.
constexpr struct {
  int channels;
  bool alpha;
  const char *name;
} kLayouts[] = {{1, false, "grey"}, {2, true, "grey+alpha"}, {3, false, "RGB"}, {4, true, "RGBA"}};

template <typename T>
void edges_against_reference(const char *type_name) {
  std::mt19937 rng(2207);
  for (const auto &l : kLayouts)
    for (const Size s : kSizes)
      for (const EdgeCase &e : kEdgeCases) {
        SCOPED_TRACE(std::string(type_name) + " " + l.name + " " + std::to_string(s.w) + "x" +
                     std::to_string(s.h) + " " + e.what);
        int failures = 0;
        for (int trial = 0; trial < 12 && failures == 0; ++trial) {
          // Two or three colours, often differing in one channel only; with
          // alpha, often transparent, so that the stand-ins for transparent
          // neighbours meet the wrapped edges too.
          std::vector<std::vector<T>> palette;
          for (int k = 0; k < 2 + trial % 2; ++k) {
            std::vector<T> c(l.channels);
            if (k > 0 && rng() % 3 == 0) {
              c = palette.back();
              c[rng() % l.channels] = random_value<T>(rng);
            } else {
              for (T &v : c) v = random_value<T>(rng);
            }
            if (l.alpha && rng() % 3 == 0) c[l.channels - 1] = T(0);
            palette.push_back(c);
          }
          std::vector<T> img;
          for (int p = 0; p < s.w * s.h; ++p) {
            const auto &c = palette[rng() % palette.size()];
            img.insert(img.end(), c.begin(), c.end());
          }
          const Edges edges{e.wrap_x ? EdgeMode::kWrap : EdgeMode::kRepeat,
                            e.wrap_y ? EdgeMode::kWrap : EdgeMode::kRepeat};
          const std::vector<T> got = through_core<T>(img, s.w, s.h, l.channels, l.alpha, edges);
          const std::vector<T> want =
              reference<T>(img, s.w, s.h, l.channels, l.alpha, e.wrap_x, e.wrap_y);
          if (std::memcmp(got.data(), want.data(), got.size() * sizeof(T)) != 0) {
            ++failures;
            ADD_FAILURE() << "differs from the plain rule on the framed image (trial " << trial
                          << ")";
          }
        }
      }
}

TEST(EdgesAgainstPlain, U8) { edges_against_reference<std::uint8_t>("u8"); }
TEST(EdgesAgainstPlain, U16) { edges_against_reference<std::uint16_t>("u16"); }
TEST(EdgesAgainstPlain, U32) { edges_against_reference<std::uint32_t>("u32"); }
TEST(EdgesAgainstPlain, Float) { edges_against_reference<float>("float"); }
TEST(EdgesAgainstPlain, Double) { edges_against_reference<double>("double"); }

// A hand-made tile whose wrap shows: a corner that the seam between the
// right and the left edge completes.
//   X . .      (X dark, . light; 3 x 3 grey)
//   . . X
//   . . .
// The first pixel of the middle row has B = X above and H = . below; its
// left neighbour D is itself when the edge repeats (D = F: kept), the dark
// X of the right edge when it wraps (D = B: a corner, smoothed).
TEST(EdgesAgainstPlain, WrapCompletesACornerAcrossTheSeam) {
  const std::uint8_t X = 0, o = 255;
  const std::vector<std::uint8_t> img = {X, o, o, o, o, X, o, o, o};
  const auto repeat = through_core<std::uint8_t>(img, 3, 3, 1, false, Edges{});
  const auto wrap =
      through_core<std::uint8_t>(img, 3, 3, 1, false, Edges{EdgeMode::kWrap, EdgeMode::kRepeat});
  EXPECT_EQ(repeat, reference<std::uint8_t>(img, 3, 3, 1, false, false, false));
  EXPECT_EQ(wrap, reference<std::uint8_t>(img, 3, 3, 1, false, true, false));
  EXPECT_EQ(repeat[3], o);
  EXPECT_LT(wrap[3], o);
  // The centre's neighbourhood holds no pad pixel: the same either way.
  EXPECT_EQ(repeat[4], wrap[4]);
}

}  // namespace
