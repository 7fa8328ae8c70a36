// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of blenvex's pixel rule: hand-worked neighbourhoods for every
// pixel layout (through both the row functions and smooth_pixel), images
// whose flat areas, edges and lines must pass unchanged, and the rule as built
// against the plain reference rule on random neighbourhoods and whole random
// rows drawn from small palettes.
#include "edge_smooth/core/pixel_rule.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/plain_rule.h"

namespace {

using Pixel = std::array<std::uint8_t, 4>;  // the first bpp bytes count
using Grid = std::array<Pixel, 9>;          // A B C / D E F / G H I

struct Layout {
  int bpp;
  bool alpha;
};

std::string name_of(Layout l) {
  return "bpp " + std::to_string(l.bpp) + (l.alpha ? " with alpha" : "");
}

std::string bytes_of(const std::uint8_t *p, int n) {
  std::ostringstream s;
  for (int j = 0; j < n; ++j) s << (j ? " " : "") << int(p[j]);
  return s.str();
}

// The layouts the host hands over (grey, grey+alpha, RGB, RGBA) ...
const Layout kHostLayouts[] = {{1, false}, {2, false}, {3, false},
                               {4, false}, {2, true},  {4, true}};
// ... and every layout the interface accepts.
const Layout kAllLayouts[] = {{1, false}, {2, false}, {3, false}, {4, false},
                              {1, true},  {2, true},  {3, true},  {4, true}};

// Fills bytes with a pattern unlike any pixel of the tests, so that reading
// the row slack as if it were pixels would show.
void fill_junk(std::uint8_t *p, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) p[k] = static_cast<std::uint8_t>(0xA5 ^ (k * 37));
}

// Runs one neighbourhood through the row function (as pixel 0 of a 1-pixel
// row, the neighbourhood at padded indices 0..2) and through smooth_pixel.
// Each must write exactly bpp bytes; returns the row function's output and
// checks smooth_pixel agrees.
Pixel run_rule(const Grid &g, Layout l) {
  const std::size_t row_bytes = padded_row_bytes(1, l.bpp);
  std::vector<std::uint8_t> rows[3];
  for (int r = 0; r < 3; ++r) {
    rows[r].resize(row_bytes);
    fill_junk(rows[r].data(), row_bytes);
    for (int c = 0; c < 3; ++c) std::memcpy(rows[r].data() + c * l.bpp, g[r * 3 + c].data(), l.bpp);
  }
  std::uint8_t from_row[8], from_pixel[8];
  std::memset(from_row, 0xEE, sizeof from_row);
  std::memset(from_pixel, 0xEE, sizeof from_pixel);
  select_smooth_row(l.bpp, l.alpha)(rows[0].data(), rows[1].data(), rows[2].data(), 0, 1, from_row);
  smooth_pixel(rows[0].data(), rows[1].data(), rows[2].data(), 0, l.bpp, l.alpha, from_pixel);
  for (int j = l.bpp; j < 8; ++j) {
    EXPECT_EQ(from_row[j], 0xEE) << "row function wrote past the pixel, byte " << j;
    EXPECT_EQ(from_pixel[j], 0xEE) << "smooth_pixel wrote past the pixel, byte " << j;
  }
  EXPECT_EQ(bytes_of(from_pixel, l.bpp), bytes_of(from_row, l.bpp))
      << "smooth_pixel and the row function disagree";
  Pixel out{};
  std::memcpy(out.data(), from_row, l.bpp);
  return out;
}

// ---- hand-worked neighbourhoods ---------------------------------------------

// A neighbourhood of grey levels, run as every byte of the pixel without
// alpha, and as the colour bytes with alpha 255 where there is alpha.
struct GreyCase {
  const char *what;
  int v[9];
  int expect;
};

// 255 = white, 0 = black. Sums are over the sub-pixels that take a
// neighbour's colour: corners weigh 3, edge middles 5.
const GreyCase kGreyCases[] = {
    // Only E0 takes D: (35 * 255 + 19) / 38.
    {"inner corner of a stair step", {0, 0, 255, 0, 255, 255, 255, 255, 255}, 235},
    // (3 * 255 + 19) / 38 = 20.6.
    {"inverse inner corner", {255, 255, 0, 255, 0, 0, 0, 0, 0}, 20},
    // 3 * 19 + 19 = 57 + 19 = 76 = 2 * 38 exactly: the half rounds up.
    {"exact half rounds up", {19, 19, 0, 19, 0, 0, 0, 0, 0}, 2},
    // Top left pixel of a black square: E0, E1, E3 take white (13 of 38):
    // (13 * 255 + 19) / 38 = 87.7.
    {"outer corner of a block", {255, 255, 255, 255, 0, 0, 255, 0, 0}, 87},
    {"flat area", {77, 77, 77, 77, 77, 77, 77, 77, 77}, 77},
    {"vertical edge (B = H)", {0, 255, 255, 0, 255, 255, 0, 255, 255}, 255},
    {"horizontal edge (D = F)", {0, 0, 0, 255, 255, 255, 255, 255, 255}, 255},
    {"on a long horizontal line", {255, 255, 255, 0, 0, 0, 255, 255, 255}, 0},
    {"on a long vertical line", {255, 0, 255, 255, 0, 255, 255, 0, 255}, 0},
    {"end of a short horizontal line", {255, 255, 255, 0, 0, 255, 255, 255, 255}, 0},
    {"just beyond a short horizontal line", {255, 255, 255, 0, 255, 255, 255, 255, 255}, 255},
    {"end of a short vertical line", {255, 0, 255, 255, 0, 255, 255, 255, 255}, 0},
    {"a lone dot", {255, 255, 255, 255, 0, 255, 255, 255, 255}, 0},
    // One step of a 45-degree staircase, dark below the diagonal.
    {"diagonal staircase, light side", {255, 255, 255, 255, 255, 0, 255, 0, 0}, 235},
    {"diagonal staircase, dark side", {255, 255, 0, 255, 0, 0, 0, 0, 0}, 20},
};

TEST(PixelRule, GreyNeighbourhoodsInEveryLayout) {
  for (Layout l : kHostLayouts) {
    for (const GreyCase &c : kGreyCases) {
      SCOPED_TRACE(std::string(c.what) + ", " + name_of(l));
      Grid g{};
      Pixel expect{};
      for (int j = 0; j < l.bpp; ++j) {
        const bool is_alpha = l.alpha && j == l.bpp - 1;
        for (int k = 0; k < 9; ++k) g[k][j] = static_cast<std::uint8_t>(is_alpha ? 255 : c.v[k]);
        expect[j] = static_cast<std::uint8_t>(is_alpha ? 255 : c.expect);
      }
      EXPECT_EQ(bytes_of(run_rule(g, l).data(), l.bpp), bytes_of(expect.data(), l.bpp));
    }
  }
}

// Colour channels are independent: the inner corner with a different value
// in each channel gives each channel its own average.
TEST(PixelRule, ChannelsAveragedSeparately) {
  const Pixel dark = {0, 255, 19, 128};
  const Pixel light = {255, 0, 0, 0};
  const Grid corner = {dark, dark, light, dark, light, light, light, light, light};
  // (35*255 + 19)/38, (3*255 + 19)/38, (3*19 + 19)/38, (3*128 + 19)/38
  const Pixel expect = {235, 20, 2, 10};
  for (Layout l : {Layout{3, false}, Layout{4, false}}) {
    SCOPED_TRACE(name_of(l));
    EXPECT_EQ(bytes_of(run_rule(corner, l).data(), l.bpp), bytes_of(expect.data(), l.bpp));
  }
}

// Cases with alpha, as (grey, alpha): grey+alpha is (v, a), RGBA (v, v, v, a).
struct GA {
  int v, a;
};
struct AlphaCase {
  const char *what;
  GA n[9];
  GA expect;
};

constexpr GA W{255, 255};  // opaque white
constexpr GA K{0, 255};    // opaque black
constexpr GA M{128, 255};  // opaque grey
constexpr GA T{0, 0};      // transparent

const AlphaCase kAlphaCases[] = {
    // The inner corner around a transparent centre: copied as it is, colour
    // bytes included.
    {"transparent centre copied", {K, K, W, K, {123, 0}, W, W, W, W}, {123, 0}},
    {"transparent white centre copied", {K, K, W, K, {255, 0}, W, W, W, W}, {255, 0}},
    // Alpha is averaged with the same weights: (3*100 + 35*255 + 19)/38.
    {"alpha averaged like colour", {{0, 100}, {0, 100}, W, {0, 100}, W, W, W, W, W}, {235, 243}},
    // Alpha 1 is present: the corner fires as with opaque pixels.
    {"alpha 1 counts as present", {{0, 1}, {0, 1}, W, {0, 1}, W, W, W, W, W}, {235, 235}},
    // Transparent A stands for E, so E != A fails and E1 keeps E: only E2
    // takes F. Had A stood for H (grey) or stayed as it is, E1 would take B
    // as well: 201.
    {"transparent A judged as E", {T, K, K, W, W, K, W, M, W}, {235, 255}},
    // The mirror image for C.
    {"transparent C judged as E", {K, K, T, K, W, W, W, M, W}, {235, 255}},
    // Transparent D stands for E. Left as it was, D would equal the
    // identical transparent H, and E6 would bring in alpha 0: (215, 235).
    {"transparent D judged as E", {W, K, W, T, W, K, W, T, W}, {235, 255}},
    {"transparent F judged as E", {W, K, W, K, W, T, W, T, W}, {235, 255}},
    // Transparent G stands for H. With H grey, E != G holds and E3 takes D
    // too: (30*255 + 19)/38 = 201; judged as E it would stay 235.
    {"transparent G judged as H (grey)", {K, K, W, K, W, W, T, M, W}, {201, 255}},
    // With H white, G as H equals E and E3 keeps E; left as it was, the
    // transparent G would differ from E and give 201.
    {"transparent G judged as H (white)", {K, K, W, K, W, W, T, W, W}, {235, 255}},
    {"transparent I judged as H (grey)", {W, K, K, W, W, K, W, M, T}, {201, 255}},
    {"transparent I judged as H (white)", {W, K, K, W, W, K, W, W, T}, {235, 255}},
    // H is used as it is even when transparent, so G stands for the
    // transparent H (not for E): E != G holds and E3 takes D.
    {"transparent H kept", {K, K, W, K, W, W, T, {50, 0}, W}, {201, 255}},
    // Pixels that differ only in alpha are different pixels: D != B, so E0
    // keeps E. Compared by colour alone, E0 would take D: (235, 243).
    {"differing only in alpha", {{0, 200}, {0, 200}, W, {0, 100}, W, W, W, W, W}, {255, 255}},
};

TEST(PixelRule, AlphaNeighbourhoods) {
  for (Layout l : {Layout{2, true}, Layout{4, true}}) {
    for (const AlphaCase &c : kAlphaCases) {
      SCOPED_TRACE(std::string(c.what) + ", " + name_of(l));
      auto px = [&](GA p) {
        Pixel q{};
        for (int j = 0; j + 1 < l.bpp; ++j) q[j] = static_cast<std::uint8_t>(p.v);
        q[l.bpp - 1] = static_cast<std::uint8_t>(p.a);
        return q;
      };
      Grid g;
      for (int k = 0; k < 9; ++k) g[k] = px(c.n[k]);
      EXPECT_EQ(bytes_of(run_rule(g, l).data(), l.bpp), bytes_of(px(c.expect).data(), l.bpp));
    }
  }
}

// RGBA pixels with distinct channels, to show no byte of a transparent
// centre is touched and that the alpha channel is averaged beside three
// independent colour channels.
TEST(PixelRule, RgbaChannels) {
  const Layout rgba{4, true};
  const Pixel dark = {0, 255, 19, 100};
  const Pixel light = {255, 0, 0, 255};
  const Grid corner = {dark, dark, light, dark, light, light, light, light, light};
  const Pixel expect = {235, 20, 2, 243};
  EXPECT_EQ(bytes_of(run_rule(corner, rgba).data(), 4), bytes_of(expect.data(), 4));

  Grid clear_centre = corner;
  clear_centre[4] = {12, 34, 56, 0};
  EXPECT_EQ(bytes_of(run_rule(clear_centre, rgba).data(), 4), "12 34 56 0");
}

// ---- whole images ----------------------------------------------------------

// A test-side copy of the driver's row handling: rows padded by repeating the
// edge pixels, the rows above the first and below the last clamped to the
// image, and every row smoothed whole.
std::vector<std::uint8_t> smooth_image(const std::vector<std::uint8_t> &img, int width, int height,
                                       Layout l) {
  const std::size_t row_bytes = padded_row_bytes(width, l.bpp);
  const std::size_t line = static_cast<std::size_t>(width) * l.bpp;
  std::vector<std::vector<std::uint8_t>> padded(height, std::vector<std::uint8_t>(row_bytes));
  for (int y = 0; y < height; ++y) {
    std::uint8_t *p = padded[y].data();
    fill_junk(p, row_bytes);
    std::memcpy(p + l.bpp, img.data() + y * line, line);
    std::memcpy(p, p + l.bpp, l.bpp);
    std::memcpy(p + (width + 1) * l.bpp, p + width * l.bpp, l.bpp);
  }
  std::vector<std::uint8_t> out(img.size());
  const SmoothRowFn row = select_smooth_row(l.bpp, l.alpha);
  for (int y = 0; y < height; ++y)
    row(padded[y > 0 ? y - 1 : 0].data(), padded[y].data(),
        padded[y + 1 < height ? y + 1 : height - 1].data(), 0, width, out.data() + y * line);
  return out;
}

// An image of background with foreground painted in the given rectangles.
struct Shape {
  const char *what;
  int width, height;
  struct Rect {
    int x, y, w, h;
  } rects[2];
};

// Every one of these must come out exactly as it went in: flat areas,
// straight edges and one-pixel lines, long and short, pass unchanged.
const Shape kUnchangedShapes[] = {
    {"flat", 70, 5, {}},
    {"long horizontal line", 70, 7, {{0, 3, 70, 1}}},
    {"short horizontal line", 70, 7, {{20, 3, 30, 1}}},
    {"two-pixel horizontal line", 70, 7, {{20, 3, 2, 1}}},
    {"long vertical line", 9, 40, {{4, 0, 1, 40}}},
    {"short vertical line", 9, 40, {{4, 10, 1, 12}}},
    {"horizontal edge", 70, 8, {{0, 4, 70, 4}}},
    {"vertical edge", 70, 8, {{33, 0, 37, 8}}},
    {"line along the top border", 70, 8, {{0, 0, 70, 1}}},
    {"line along the right border", 70, 8, {{69, 0, 1, 8}}},
    {"parallel lines one apart", 70, 9, {{0, 3, 70, 1}, {0, 5, 70, 1}}},
    {"parallel short lines two apart", 70, 9, {{10, 2, 40, 1}, {10, 5, 40, 1}}},
};

TEST(PixelRule, FlatAreasEdgesAndLinesUnchanged) {
  for (Layout l : kHostLayouts) {
    for (const Shape &s : kUnchangedShapes) {
      SCOPED_TRACE(std::string(s.what) + ", " + name_of(l));
      const Pixel bg = {200, 30, 90, 255}, fg = {10, 30, 250, 255};
      std::vector<std::uint8_t> img(static_cast<std::size_t>(s.width) * s.height * l.bpp);
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
          bool in = false;
          for (const Shape::Rect &r : s.rects)
            in = in || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
          std::memcpy(img.data() + (static_cast<std::size_t>(y) * s.width + x) * l.bpp,
                      (in ? fg : bg).data(), l.bpp);
        }
      EXPECT_TRUE(smooth_image(img, s.width, s.height, l) == img);
    }
  }
}

// A staircase, in contrast, must change: otherwise the tests above would
// pass for a rule that does nothing.
TEST(PixelRule, StaircaseChanges) {
  for (Layout l : kHostLayouts) {
    SCOPED_TRACE(name_of(l));
    const int n = 40;
    std::vector<std::uint8_t> img(static_cast<std::size_t>(n) * n * l.bpp, 255);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        if (x / 2 < y / 2)
          for (int j = 0; j < l.bpp - (l.alpha ? 1 : 0); ++j)
            img[(static_cast<std::size_t>(y) * n + x) * l.bpp + j] = 0;
    const std::vector<std::uint8_t> out = smooth_image(img, n, n, l);
    EXPECT_FALSE(out == img);
    EXPECT_TRUE(out == plain::smooth_image(img, n, n, l.bpp, l.alpha, 0, 0, n, n));
  }
}

// ---- against the plain rule --------------------------------------------------

// Small palettes make the rule's equalities hold often. Colours after the
// first are often the one before with a single byte changed (the alpha byte
// included), so that comparing fewer bytes than the whole pixel shows.
// With alpha, alpha 0 comes often, with colour bytes that differ.
struct Palette {
  std::vector<Pixel> colours;
};

Palette random_palette(std::mt19937 &rng, Layout l) {
  std::uniform_int_distribution<int> byte(0, 255), coin(0, 2);
  const int count = 2 + coin(rng) % 2;
  Palette p;
  for (int k = 0; k < count; ++k) {
    Pixel c{};
    if (k > 0 && coin(rng) == 0) {
      c = p.colours.back();
      c[std::uniform_int_distribution<int>(0, l.bpp - 1)(rng)] ^=
          static_cast<std::uint8_t>(1 + byte(rng) % 255);
    } else {
      for (int j = 0; j < l.bpp; ++j) c[j] = static_cast<std::uint8_t>(byte(rng));
    }
    if (l.alpha) {
      const int pick = coin(rng);
      if (pick == 0)
        c[l.bpp - 1] = 0;
      else if (pick == 1)
        c[l.bpp - 1] = 255;
    }
    p.colours.push_back(c);
  }
  return p;
}

plain::Pixel to_plain(const std::uint8_t *p, int bpp) { return plain::pixel_at(p, 0, bpp); }

// The reference output for pixel x of three padded rows.
Pixel reference(const std::uint8_t *rows[3], int x, Layout l) {
  plain::Pixel n[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) n[r * 3 + c] = to_plain(rows[r] + (x + c) * l.bpp, l.bpp);
  Pixel out{};
  plain::smooth(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], l.alpha, out.data());
  return out;
}

TEST(PixelRuleAgainstPlain, RandomNeighbourhoods) {
  std::mt19937 rng(20240611);
  for (Layout l : kAllLayouts) {
    SCOPED_TRACE(name_of(l));
    int failures = 0;
    for (int trial = 0; trial < 20000 && failures < 5; ++trial) {
      const Palette p = random_palette(rng, l);
      std::uniform_int_distribution<std::size_t> pick(0, p.colours.size() - 1);
      Grid g;
      for (Pixel &q : g) q = p.colours[pick(rng)];
      std::vector<std::uint8_t> rows[3];
      const std::uint8_t *ptr[3];
      for (int r = 0; r < 3; ++r) {
        rows[r].resize(padded_row_bytes(1, l.bpp));
        fill_junk(rows[r].data(), rows[r].size());
        for (int c = 0; c < 3; ++c)
          std::memcpy(rows[r].data() + c * l.bpp, g[r * 3 + c].data(), l.bpp);
        ptr[r] = rows[r].data();
      }
      const Pixel want = reference(ptr, 0, l);
      const Pixel got = run_rule(g, l);
      if (bytes_of(got.data(), l.bpp) != bytes_of(want.data(), l.bpp)) {
        ++failures;
        std::string grid;
        for (const Pixel &q : g) grid += "[" + bytes_of(q.data(), l.bpp) + "] ";
        ADD_FAILURE() << "neighbourhood " << grid << "gives " << bytes_of(got.data(), l.bpp)
                      << ", plain rule " << bytes_of(want.data(), l.bpp);
      }
    }
  }
}

// Whole rows: widths from 1 up, flat runs mixed with single pixels so that
// blocks of every sort occur (all kept, all changing, mixed), and random
// sub-ranges x1 .. x2 as selection bounds give them. Rows are allocated with
// exactly padded_row_bytes, so the sanitised build also checks that the row
// functions read nothing beyond what they ask for; the output has guard bytes
// on both sides.
TEST(PixelRuleAgainstPlain, RandomRows) {
  std::mt19937 rng(777);
  const int widths[] = {1, 2, 3, 5, 15, 16, 17, 20, 21, 31, 32, 33, 63, 64, 65, 100, 257, 4096};
  for (Layout l : kAllLayouts) {
    SCOPED_TRACE(name_of(l));
    int failures = 0;
    for (int trial = 0; trial < 600 && failures < 5; ++trial) {
      const int width = trial < 2 * int(std::size(widths))
                            ? widths[trial % std::size(widths)]
                            : std::uniform_int_distribution<int>(1, 300)(rng);
      const Palette p = random_palette(rng, l);
      std::uniform_int_distribution<std::size_t> pick(0, p.colours.size() - 1);
      const int max_run = std::uniform_int_distribution<int>(1, 12)(rng);
      std::uniform_int_distribution<int> run_length(1, max_run);

      std::vector<std::uint8_t> rows[3];
      const std::uint8_t *ptr[3];
      const std::size_t row_bytes = padded_row_bytes(width, l.bpp);
      for (int r = 0; r < 3; ++r) {
        rows[r].resize(row_bytes);
        fill_junk(rows[r].data(), row_bytes);
        // W + 2 pixels: the pads are random too, the rule only reads them.
        for (int k = 0; k < width + 2;) {
          const Pixel c = p.colours[pick(rng)];
          for (int n = run_length(rng); n > 0 && k < width + 2; --n, ++k)
            std::memcpy(rows[r].data() + k * l.bpp, c.data(), l.bpp);
        }
        ptr[r] = rows[r].data();
      }

      int x1 = 0, x2 = width;
      if (trial % 3 != 0) {
        x1 = std::uniform_int_distribution<int>(0, width)(rng);
        x2 = std::uniform_int_distribution<int>(x1, width)(rng);
      }
      const int guard = 16;
      const std::size_t span = static_cast<std::size_t>(x2 - x1) * l.bpp;
      std::vector<std::uint8_t> out(span + 2 * guard, 0xEE);
      select_smooth_row(l.bpp, l.alpha)(ptr[0], ptr[1], ptr[2], x1, x2, out.data() + guard);

      for (int k = 0; k < guard; ++k) {
        EXPECT_EQ(out[k], 0xEE) << "written before the output, width " << width;
        EXPECT_EQ(out[guard + span + k], 0xEE)
            << "written past the output, width " << width << " x1 " << x1 << " x2 " << x2;
      }
      for (int x = x1; x < x2 && failures < 5; ++x) {
        const Pixel want = reference(ptr, x, l);
        const std::uint8_t *got = out.data() + guard + (x - x1) * l.bpp;
        std::uint8_t single[4];
        smooth_pixel(ptr[0], ptr[1], ptr[2], x, l.bpp, l.alpha, single);
        if (bytes_of(got, l.bpp) != bytes_of(want.data(), l.bpp) ||
            bytes_of(single, l.bpp) != bytes_of(want.data(), l.bpp)) {
          ++failures;
          ADD_FAILURE() << "width " << width << " x1 " << x1 << " x2 " << x2 << " pixel " << x
                        << ": row " << bytes_of(got, l.bpp) << ", smooth_pixel "
                        << bytes_of(single, l.bpp) << ", plain rule "
                        << bytes_of(want.data(), l.bpp);
        }
      }
    }
  }
}

// Opaque rows with a single transparent pixel, put in turn at every position
// of each of the three rows: scans that take groups of opaque pixels a
// faster way must still notice one transparent pixel anywhere around them.
TEST(PixelRuleAgainstPlain, OneTransparentPixelAnywhere) {
  std::mt19937 rng(99);
  const int width = 70;
  for (Layout l : kAllLayouts) {
    if (!l.alpha) continue;
    SCOPED_TRACE(name_of(l));
    const std::size_t row_bytes = padded_row_bytes(width, l.bpp);
    // Two opaque colours at random: the rule fires on a quarter of pixels.
    std::vector<std::uint8_t> base[3];
    for (auto &row : base) {
      row.resize(row_bytes);
      fill_junk(row.data(), row_bytes);
      for (int k = 0; k < width + 2; ++k)
        for (int j = 0; j < l.bpp; ++j)
          row[k * l.bpp + j] = (j == l.bpp - 1) ? 255 : (rng() & 1 ? 200 : 40);
    }
    int failures = 0;
    for (int r = 0; r < 3 && failures < 5; ++r) {
      for (int k = 0; k < width + 2 && failures < 5; ++k) {
        std::vector<std::uint8_t> rows[3] = {base[0], base[1], base[2]};
        rows[r][k * l.bpp + l.bpp - 1] = 0;
        const std::uint8_t *ptr[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * l.bpp);
        select_smooth_row(l.bpp, l.alpha)(ptr[0], ptr[1], ptr[2], 0, width, out.data());
        for (int x = 0; x < width; ++x) {
          const Pixel want = reference(ptr, x, l);
          if (bytes_of(out.data() + x * l.bpp, l.bpp) != bytes_of(want.data(), l.bpp)) {
            ++failures;
            ADD_FAILURE() << "transparent pixel at padded index " << k << " of row " << r
                          << ": pixel " << x << " gives " << bytes_of(out.data() + x * l.bpp, l.bpp)
                          << ", plain rule " << bytes_of(want.data(), l.bpp);
            break;
          }
        }
      }
    }
  }
}

// Random images against the plain rule's whole-image version: rows of the
// image feeding one another the way the driver's window does.
TEST(PixelRuleAgainstPlain, RandomImages) {
  std::mt19937 rng(4242);
  for (Layout l : kHostLayouts) {
    SCOPED_TRACE(name_of(l));
    for (int trial = 0; trial < 20; ++trial) {
      const int width = std::uniform_int_distribution<int>(1, 90)(rng);
      const int height = std::uniform_int_distribution<int>(1, 30)(rng);
      const Palette p = random_palette(rng, l);
      std::uniform_int_distribution<std::size_t> pick(0, p.colours.size() - 1);
      std::vector<std::uint8_t> img(static_cast<std::size_t>(width) * height * l.bpp);
      for (std::size_t k = 0; k < img.size(); k += l.bpp)
        std::memcpy(img.data() + k, p.colours[pick(rng)].data(), l.bpp);
      EXPECT_TRUE(smooth_image(img, width, height, l) ==
                  plain::smooth_image(img, width, height, l.bpp, l.alpha, 0, 0, width, height))
          << width << "x" << height;
    }
  }
}

}  // namespace
