// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of metrivex's region labelling against a plain flood fill
// written here: shapes that join only on a later row, diagonal touches,
// classes side by side, one-pixel-wide and one-pixel-high images, rows fed
// in strips of every height, random images of several classes, the 0/1
// rows of the dialogs and the flag rows the match count writes; and the
// rows of several colours sorted into classes for the labelling.
#include "area_measure/core/area_core.h"
#include "area_measure/core/regions.h"
#include "tests/support/flood_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small image of class ids, row by row.
struct Grid {
  int width = 0, height = 0;
  std::vector<std::uint32_t> cells;
  std::uint32_t at(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
};

// Rows of text: '.' is 0, a digit or letter is its class ('1' is 1, 'a' is
// 10 and so on).
Grid grid_from(const std::vector<std::string> &rows) {
  Grid g;
  g.height = static_cast<int>(rows.size());
  g.width = g.height > 0 ? static_cast<int>(rows[0].size()) : 0;
  for (const std::string &row : rows) {
    EXPECT_EQ(static_cast<int>(row.size()), g.width) << "ragged picture";
    for (char c : row) {
      std::uint32_t v = 0;
      if (c >= '1' && c <= '9')
        v = static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'z')
        v = static_cast<std::uint32_t>(c - 'a' + 10);
      g.cells.push_back(v);
    }
  }
  return g;
}

// The reference, over a whole grid.
std::vector<RegionStats> flood_fill(const Grid &g) {
  return flood_fill_regions(g.cells, g.width, g.height);
}

// Feeds the grid to a labeller row by row, as class ids.
RegionLabeller label_classes(const Grid &g) {
  RegionLabeller l;
  region_labeller_start(l, g.width);
  for (int y = 0; y < g.height; ++y)
    EXPECT_TRUE(
        region_labeller_add_classes(l, g.cells.data() + static_cast<std::size_t>(y) * g.width));
  region_labeller_finish(l);
  return l;
}

std::string describe(const RegionStats &r) {
  return "class " + std::to_string(r.class_id) + ", " + std::to_string(r.pixels) + " px, first " +
         std::to_string(r.first) + ", box " + std::to_string(r.left) + "," + std::to_string(r.top) +
         ".." + std::to_string(r.right) + "," + std::to_string(r.bottom) + ", sums " +
         std::to_string(r.sum_x) + "," + std::to_string(r.sum_y);
}

void expect_same(const std::vector<RegionStats> &got, const std::vector<RegionStats> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(describe(got[i]), describe(want[i])) << "region " << i + 1;
}

// ---- shapes ------------------------------------------------------------------

struct ShapeCase {
  const char *what;
  std::vector<std::string> picture;
  std::size_t regions;  // counted by hand
};

const ShapeCase kShapes[] = {
    {"diagonal touches join", {"1...", ".1..", "..1.", "...1"}, 1},
    {"anti-diagonal touches join", {"...1", "..1.", ".1..", "1..."}, 1},
    {"corner-to-corner of two blocks", {"11..", "11..", "..11", "..11"}, 1},
    {"a U meets only on its last row", {"1...1", "1...1", "1...1", "11111"}, 1},
    {"a W: three arms, last row joins", {"1.1.1", "1.1.1", "11111"}, 1},
    {"a V from two tops joins at the bottom", {"1...1", ".1.1.", "..1.."}, 1},
    {"arms joining a later region before the first",
     {"..1...1", ".1...1.", "1...1..", "11111.."},
     1},
    {"a spiral", {"1111111", "......1", "11111.1", "1...1.1", "1.111.1", "1.....1", "1111111"}, 1},
    {"an open square with a dot inside", {"11111", "1...1", "1.1.1", "1...1", "11111"}, 2},
    {"one pixel", {"1"}, 1},
    {"one empty pixel", {"."}, 0},
    {"a full image", {"111", "111", "111"}, 1},
    {"an empty image", {"....", "...."}, 0},
    {"one pixel high", {"11.1..111.1"}, 4},
    {"one pixel wide", {"1", "1", ".", "1", ".", ".", "1", "1"}, 3},
    {"a checkerboard is one region", {"1.1.", ".1.1", "1.1.", ".1.1"}, 1},
    {"classes side by side never join, each joins its own at the corner",
     {"1122", "1122", "2211", "2211"},
     2},
    {"two classes crossing at a corner each join their own", {"12", "21"}, 2},
    {"different classes touching at a corner stay apart", {"1.", ".2"}, 2},
    {"stripes of three classes", {"123123", "123123"}, 6},
    {"a class inside another's ring", {"2222", "2112", "2222"}, 2},
    {"gaps of one pixel keep apart", {"1.1.1", ".....", "1.1.1"}, 6},
    {"a comb of teeth pointing up", {"1.1.1.1.1", "1.1.1.1.1", "111111111"}, 1},
    {"a comb of teeth pointing down", {"111111111", "1.1.1.1.1", "1.1.1.1.1"}, 1},
    {"dots over an empty row stay apart, the comb under it is one",
     {"1.1.1.1.1.1.1", ".............", "1.1.1.1.1.1.1", "1111111111111"},
     8},
};

TEST(RegionLabelling, ShapesEqualTheFloodFill) {
  for (const ShapeCase &c : kShapes) {
    SCOPED_TRACE(c.what);
    const Grid g = grid_from(c.picture);
    const std::vector<RegionStats> want = flood_fill(g);
    ASSERT_EQ(want.size(), c.regions) << "the hand count and the flood fill disagree";
    const RegionLabeller l = label_classes(g);
    EXPECT_EQ(l.regions, static_cast<std::int64_t>(c.regions));
    expect_same(l.finished, want);
  }
}

// Hand-worked figures for one picture, independent of the flood fill.
TEST(RegionLabelling, FiguresOfAUAndADot) {
  // Region 1: the U, 11 pixels; region 2: the dot at (2,1), found on row 1
  // after the U's first pixel (0,0).
  const Grid g = grid_from({"1...1", "1.1.1", "1...1", "11111"});
  const RegionLabeller l = label_classes(g);
  ASSERT_EQ(l.finished.size(), 2u);
  const RegionStats &u = l.finished[0];
  EXPECT_EQ(u.pixels, 11);
  EXPECT_EQ(u.first, 0);
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.top, 0);
  EXPECT_EQ(u.right, 4);
  EXPECT_EQ(u.bottom, 3);
  // x: (0+4) * 3 + (0+1+2+3+4) = 22; y: (0+1+2) * 2 + 3 * 5 = 21
  EXPECT_EQ(u.sum_x, 22);
  EXPECT_EQ(u.sum_y, 21);
  EXPECT_DOUBLE_EQ(region_centre_x(u), 22.0 / 11 + 0.5);
  EXPECT_DOUBLE_EQ(region_centre_y(u), 21.0 / 11 + 0.5);
  const RegionStats &dot = l.finished[1];
  EXPECT_EQ(dot.pixels, 1);
  EXPECT_EQ(dot.first, 7);  // row 1 of 5 pixels, column 2
  EXPECT_DOUBLE_EQ(region_centre_x(dot), 2.5);
  EXPECT_DOUBLE_EQ(region_centre_y(dot), 1.5);
}

// ---- random images -----------------------------------------------------------

Grid random_grid(std::mt19937 &rng, int width, int height, int classes, int fill_percent) {
  Grid g;
  g.width = width;
  g.height = height;
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::uint32_t> cls(1, static_cast<std::uint32_t>(classes));
  for (int i = 0; i < width * height; ++i)
    g.cells.push_back(percent(rng) < fill_percent ? cls(rng) : 0);
  return g;
}

TEST(RegionLabelling, RandomImagesEqualTheFloodFill) {
  std::mt19937 rng(20261230);
  std::uniform_int_distribution<int> size(1, 40);
  for (int trial = 0; trial < 400; ++trial) {
    const int w = size(rng), h = size(rng);
    const int classes = 1 + trial % 4;
    const int fill = 20 + (trial * 7) % 70;  // sparse dots to near-solid
    const Grid g = random_grid(rng, w, h, classes, fill);
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", " + std::to_string(classes) +
                 " classes, " + std::to_string(fill) + "% filled, trial " + std::to_string(trial));
    expect_same(label_classes(g).finished, flood_fill(g));
    if (HasFailure()) return;
  }
}

// ---- how the rows arrive -------------------------------------------------------

// A region that crosses every strip boundary, fed as strips of every height:
// the labeller gets rows one by one whatever the strip, and the caller's
// strip loop must not change the result.
TEST(RegionLabelling, StripsOfAnyHeightGiveTheSameRegions) {
  std::mt19937 rng(7);
  const Grid g = random_grid(rng, 23, 37, 2, 55);
  const std::vector<RegionStats> want = flood_fill(g);
  for (int strip = 1; strip <= g.height + 1; ++strip) {
    SCOPED_TRACE("strips of " + std::to_string(strip) + " rows");
    RegionLabeller l;
    region_labeller_start(l, g.width);
    for (int y0 = 0; y0 < g.height; y0 += strip) {
      // A strip as a host hands it over: rows one after another in a buffer.
      const int n = std::min(strip, g.height - y0);
      std::vector<std::uint32_t> buffer(
          g.cells.begin() + static_cast<std::ptrdiff_t>(y0) * g.width,
          g.cells.begin() + static_cast<std::ptrdiff_t>(y0 + n) * g.width);
      for (int r = 0; r < n; ++r)
        ASSERT_TRUE(
            region_labeller_add_classes(l, buffer.data() + static_cast<std::size_t>(r) * g.width));
    }
    region_labeller_finish(l);
    expect_same(l.finished, want);
  }
}

// The 0/1 rows of the single-colour case: any non-zero byte counts, and the
// result is that of class 1 everywhere the flag is set.
TEST(RegionLabelling, FlagRowsAreClassOne) {
  std::mt19937 rng(11);
  const Grid g = random_grid(rng, 31, 29, 3, 50);  // classes 1..3 as flags 1..3
  Grid ones = g;
  for (std::uint32_t &c : ones.cells) c = c != 0;
  RegionLabeller l;
  region_labeller_start(l, g.width, RegionKeep::kKeep);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(g.width));
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x)
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(g.at(x, y) * 80);
    ASSERT_TRUE(region_labeller_add_flags(l, row.data()));
  }
  region_labeller_finish(l);
  expect_same(l.finished, flood_fill(ones));
}

// The working tables stay bounded by the width however many regions pass
// through or merge: counting only a field of dots (a region each, none
// kept), and keeping a snake of one region whose every row starts new
// labels that merge into it (rows of teeth joined by a bar every third).
TEST(RegionLabelling, TablesStayWithinTheWidth) {
  const auto every_other = [](int w) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w), 0);
    for (int x = 0; x < w; x += 2) row[static_cast<std::size_t>(x)] = 1;
    return row;
  };
  const struct {
    const char *what;
    int width, rows, period;  // row y is `last` when y % period == period - 1
    std::vector<std::uint8_t> first, last;
    RegionKeep keep;
    std::int64_t regions;
    std::int64_t kept_pixels;  // of the one region kept; -1: none kept
  } cases[] = {
      {"dots, counted", 64, 2000, 2, every_other(64), std::vector<std::uint8_t>(64, 0),
       RegionKeep::kCount, 1000 * 32, -1},
      {"a snake, kept", 40, 3000, 3, every_other(40), std::vector<std::uint8_t>(40, 1),
       RegionKeep::kKeep, 1, 1000 * (40 + 2 * 20)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RegionLabeller l;
    region_labeller_start(l, c.width, c.keep);
    std::size_t most = 0;
    for (int y = 0; y < c.rows; ++y) {
      ASSERT_TRUE(
          region_labeller_add_flags(l, (y % c.period == c.period - 1 ? c.last : c.first).data()));
      most = std::max({most, l.open.capacity(), l.parent.capacity(), l.previous.capacity(),
                       l.current.capacity(), l.mark.capacity(), l.free_labels.capacity(),
                       l.merged.capacity()});
    }
    region_labeller_finish(l);
    EXPECT_EQ(l.regions, c.regions);
    if (c.kept_pixels < 0) {
      EXPECT_TRUE(l.finished.empty());
    } else {
      ASSERT_EQ(l.finished.size(), 1u);
      EXPECT_EQ(l.finished[0].pixels, c.kept_pixels);
    }
    EXPECT_LE(most, static_cast<std::size_t>(c.width));
  }
}

TEST(RegionLabelling, EdgesOfUse) {
  {
    SCOPED_TRACE("a width of 0 takes rows and finds nothing");
    RegionLabeller l;
    region_labeller_start(l, 0);
    EXPECT_TRUE(region_labeller_add_classes(l, nullptr));
    region_labeller_finish(l);
    EXPECT_EQ(l.regions, 0);
    EXPECT_EQ(l.rows, 1);
  }
  {
    SCOPED_TRACE("no rows after the end; finishing twice changes nothing");
    RegionLabeller l;
    region_labeller_start(l, 2);
    const std::uint32_t row[2] = {1, 0};
    EXPECT_TRUE(region_labeller_add_classes(l, row));
    region_labeller_finish(l);
    EXPECT_FALSE(region_labeller_add_classes(l, row));
    region_labeller_finish(l);
    EXPECT_EQ(l.regions, 1);
    EXPECT_EQ(l.finished.size(), 1u);
    EXPECT_EQ(l.rows, 1);
    EXPECT_FALSE(l.overflowed);
  }
  {
    SCOPED_TRACE("starting again forgets the last image");
    RegionLabeller l;
    region_labeller_start(l, 1);
    const std::uint32_t one = 1;
    region_labeller_add_classes(l, &one);
    region_labeller_start(l, 1);
    region_labeller_finish(l);
    EXPECT_EQ(l.regions, 0);
  }
  {
    SCOPED_TRACE("class ids up to the largest");
    const std::uint32_t row[3] = {0xffffffffu, 0xffffffffu, 7};
    RegionLabeller l;
    region_labeller_start(l, 3);
    region_labeller_add_classes(l, row);
    region_labeller_add_classes(l, row);
    region_labeller_finish(l);
    ASSERT_EQ(l.finished.size(), 2u);
    EXPECT_EQ(l.finished[0].class_id, 0xffffffffu);
    EXPECT_EQ(l.finished[0].pixels, 4);
    EXPECT_EQ(l.finished[1].class_id, 7u);
  }
}

// The sums are exact 64-bit integers: the labeller refuses the row that
// could take one past 2^62, and says so.
TEST(RegionLabelling, RowLimitKeepsTheSumsExact) {
  const struct {
    std::int32_t width;
    std::int64_t limit;
  } cases[] = {
      // 2^62 / 2^26 = 2^36 by x; sqrt(2^62 / 2^13) = 2^24.5 = 23726566 by y
      {8192, 23726566},
      // 2^31 - 1 wide: 2^62 / (2^31 - 1)^2 = 1 row
      {0x7fffffff, 1},
      {1, 2147483648LL},  // sqrt(2^62) = 2^31 by y
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(region_labeller_row_limit(c.width), c.limit);
  }
  RegionLabeller l;
  region_labeller_start(l, 4);
  l.max_rows = 2;  // the limit itself is far out of reach of a test
  const std::uint32_t row[4] = {1, 1, 1, 1};
  EXPECT_TRUE(region_labeller_add_classes(l, row));
  EXPECT_TRUE(region_labeller_add_classes(l, row));
  EXPECT_FALSE(region_labeller_add_classes(l, row));
  EXPECT_TRUE(l.overflowed);
  region_labeller_finish(l);
  ASSERT_EQ(l.finished.size(), 1u);
  EXPECT_EQ(l.finished[0].pixels, 8);
}

// ---- the flag rows of the match counts -------------------------------------------

// count_row_matches sets a flag exactly where it counts, for every pixel
// layout the hosts use, with and without a selection.
TEST(MarkRowMatches, FlagsAreTheCountedPixels) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> byte(0, 255);
  const int width = 37;
  for (int bpp : {3, 4, 6, 8, 12, 16, 24, 32, 5}) {
    for (bool masked : {false, true}) {
      SCOPED_TRACE("bpp " + std::to_string(bpp) + (masked ? ", masked" : ""));
      const int colour_bytes = bpp == 4    ? 3
                               : bpp == 8  ? 6
                               : bpp == 16 ? 12
                               : bpp == 32 ? 24
                               : bpp == 5  ? 3
                                           : bpp;
      std::vector<std::uint8_t> target(static_cast<std::size_t>(colour_bytes));
      for (auto &t : target) t = static_cast<std::uint8_t>(byte(rng));
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bpp) * width), mask(width);
      std::vector<bool> want(width);
      for (int j = 0; j < width; ++j) {
        std::uint8_t *p = pixels.data() + static_cast<std::size_t>(bpp) * j;
        for (int k = 0; k < bpp; ++k) p[k] = static_cast<std::uint8_t>(byte(rng));
        if (j % 3 != 0) std::memcpy(p, target.data(), target.size());
        if (j % 7 == 1) p[colour_bytes - 1] ^= 1;  // off in the last colour byte
        mask[static_cast<std::size_t>(j)] =
            static_cast<std::uint8_t>(j % 5 == 0 ? 0 : byte(rng) | 1);
        want[static_cast<std::size_t>(j)] = std::memcmp(p, target.data(), target.size()) == 0 &&
                                            (!masked || mask[static_cast<std::size_t>(j)] != 0);
      }
      const std::uint8_t *m = masked ? mask.data() : nullptr;
      std::vector<std::uint8_t> hits(width, 9);
      const std::int64_t n = count_row_matches(pixels.data(), m, width, {bpp, colour_bytes, {}},
                                               target.data(), hits.data());
      EXPECT_EQ(n, std::count(want.begin(), want.end(), true));
      for (int j = 0; j < width; ++j)
        EXPECT_EQ(hits[static_cast<std::size_t>(j)], want[static_cast<std::size_t>(j)] ? 1 : 0)
            << "pixel " << j;
    }
  }
}

TEST(MarkRowMatches, FloatFlagsFollowTheTolerance) {
  const PixelLayout kFloatRgb{16, 12, FloatSample::kFloat};
  const float fg[3] = {0.25f, 0.5f, 1.0f};
  const float near = static_cast<float>(0.5 + kFloatMatchTolerance / 2);
  const float far = static_cast<float>(0.5 + kFloatMatchTolerance * 4);
  const float rows[5][4] = {
      {0.25f, 0.5f, 1.0f, 0.0f},  // exact
      {0.25f, near, 1.0f, 1.0f},  // within the tolerance
      {0.25f, far, 1.0f, 1.0f},   // outside
      {0.25f, 0.5f, 0.0f, 1.0f},  // another colour
      {0.25f, 0.5f, 1.0f, 0.5f},  // exact, alpha ignored
  };
  std::uint8_t target[12];
  std::memcpy(target, fg, sizeof target);
  const std::uint8_t mask[5] = {1, 1, 1, 1, 0};
  std::uint8_t hits[5];
  EXPECT_EQ(count_row_matches(reinterpret_cast<const std::uint8_t *>(rows), nullptr, 5, kFloatRgb,
                              target, hits),
            3);
  EXPECT_EQ(std::vector<std::uint8_t>(hits, hits + 5), (std::vector<std::uint8_t>{1, 1, 0, 0, 1}));
  EXPECT_EQ(count_row_matches(reinterpret_cast<const std::uint8_t *>(rows), mask, 5, kFloatRgb,
                              target, hits),
            2);
  EXPECT_EQ(std::vector<std::uint8_t>(hits, hits + 5), (std::vector<std::uint8_t>{1, 1, 0, 0, 0}));
  // A layout refused: 0, and every flag cleared.
  std::memset(hits, 7, sizeof hits);
  EXPECT_EQ(count_row_matches(reinterpret_cast<const std::uint8_t *>(rows), nullptr, 5,
                              {4, 12, FloatSample::kFloat}, target, hits),
            0);
  EXPECT_EQ(std::vector<std::uint8_t>(hits, hits + 5), (std::vector<std::uint8_t>(5, 0)));
}

// ---- rows sorted by colour ---------------------------------------------------------

// classify_row_colours against the plain rule (the first listed colour
// whose bytes a pixel's colour bytes equal), in every layout the batch
// engine reads (8- and 16-bit RGB, RGBA, grey and grey with alpha), for one
// colour, several, and a colour listed twice, wanting the classes, the
// counts or both. Rows are longer than the pieces one colour is matched in.
TEST(ClassifyRowColours, EqualsThePlainRuleInEveryLayout) {
  std::mt19937 rng(11);
  const struct {
    int pixel_bytes, colour_bytes;
  } layouts[] = {{3, 3}, {4, 3}, {6, 6}, {8, 6}, {1, 1}, {2, 1}, {2, 2}, {4, 2}};
  for (const auto &layout : layouts) {
    const int pb = layout.pixel_bytes, cb = layout.colour_bytes;
    // Three colours, the third a repeat of the first.
    std::vector<std::uint8_t> colours(static_cast<std::size_t>(cb) * 3);
    for (int i = 0; i < 2 * cb; ++i) colours[static_cast<std::size_t>(i)] = rng() & 0xff;
    std::copy(colours.begin(), colours.begin() + cb, colours.begin() + 2 * cb);
    for (int n_colours : {1, 2, 3}) {
      for (int width : {1, 5, 511, 512, 513, 1300}) {
        SCOPED_TRACE(testing::Message() << pb << " bytes a pixel, " << cb << " of colour, "
                                        << n_colours << " colours, width " << width);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * pb);
        std::vector<std::uint32_t> want(static_cast<std::size_t>(width), 0);
        std::vector<std::int64_t> want_n(3, 0);
        for (int j = 0; j < width; ++j) {
          std::uint8_t *p = row.data() + static_cast<std::size_t>(j) * pb;
          for (int k = 0; k < pb; ++k) p[k] = rng() & 0xff;
          const unsigned pick = rng() % 4;  // colour 0, colour 1, near colour 0, noise
          if (pick < 3) std::memcpy(p, colours.data() + (pick == 1 ? cb : 0), cb);
          if (pick == 2) p[rng() % cb] ^= 1;
          for (int k = 0; k < n_colours && want[j] == 0; ++k)
            if (std::memcmp(p, colours.data() + static_cast<std::size_t>(k) * cb, cb) == 0)
              want[j] = static_cast<std::uint32_t>(k + 1);
          if (want[j] != 0) ++want_n[want[j] - 1];
        }
        std::vector<std::uint32_t> got(static_cast<std::size_t>(width), 77);
        std::vector<std::int64_t> got_n(3, 0), counts_only(3, 0);
        classify_row_colours(row.data(), width, pb, cb, colours.data(), n_colours, got.data(),
                             got_n.data());
        EXPECT_EQ(got, want);
        EXPECT_EQ(got_n, want_n);
        classify_row_colours(row.data(), width, pb, cb, colours.data(), n_colours, nullptr,
                             counts_only.data());
        EXPECT_EQ(counts_only, want_n);
        std::fill(got.begin(), got.end(), 77);
        classify_row_colours(row.data(), width, pb, cb, colours.data(), n_colours, got.data(),
                             nullptr);
        EXPECT_EQ(got, want);
      }
    }
  }
}

// No colours, or a pixel smaller than its colour: every class 0, nothing
// counted.
TEST(ClassifyRowColours, NothingToMatchGivesClassZero) {
  const std::uint8_t row[12] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
  const std::uint8_t colour[3] = {1, 2, 3};
  for (const auto &c : {std::pair<int, int>{0, 3}, std::pair<int, int>{1, 2}}) {
    SCOPED_TRACE(testing::Message() << c.first << " colours, " << c.second << " bytes a pixel");
    std::uint32_t classes[4] = {9, 9, 9, 9};
    std::int64_t counts[1] = {0};
    classify_row_colours(row, 4, c.second, 3, colour, c.first, classes, counts);
    EXPECT_EQ(std::vector<std::uint32_t>(classes, classes + 4), std::vector<std::uint32_t>(4, 0));
    EXPECT_EQ(counts[0], 0);
  }
}

// ---- the smallest region -------------------------------------------------------

// With a smallest size, the regions are the flood fill's of at least that
// many pixels, and each class's totals are their pixels and their number;
// counting only gives the same totals.
TEST(SmallestRegion, RegionsAndTotalsEqualTheFilteredFloodFill) {
  std::mt19937 rng(2027);
  std::uniform_int_distribution<int> size(1, 40);
  for (int trial = 0; trial < 300; ++trial) {
    const int w = size(rng), h = size(rng);
    const int classes = 1 + trial % 3;
    const Grid g = random_grid(rng, w, h, classes, 25 + (trial * 11) % 60);
    const std::int64_t min =
        std::vector<std::int64_t>{0, 1, 2, 3, 5, 20}[static_cast<std::size_t>(trial % 6)];
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", smallest " + std::to_string(min) +
                 ", trial " + std::to_string(trial));
    std::vector<RegionStats> want;
    std::vector<std::int64_t> pixels(static_cast<std::size_t>(classes) + 1, 0), regions(pixels);
    for (const RegionStats &r : flood_fill(g)) {
      if (r.pixels < min) continue;
      want.push_back(r);
      pixels[r.class_id] += r.pixels;
      ++regions[r.class_id];
    }
    RegionLabeller kept, counted;
    region_labeller_start(kept, g.width, RegionKeep::kKeep, min,
                          static_cast<std::uint32_t>(classes));
    region_labeller_start(counted, g.width, RegionKeep::kCount, min,
                          static_cast<std::uint32_t>(classes));
    for (int y = 0; y < g.height; ++y) {
      region_labeller_add_classes(kept, g.cells.data() + static_cast<std::size_t>(y) * g.width);
      region_labeller_add_classes(counted, g.cells.data() + static_cast<std::size_t>(y) * g.width);
    }
    region_labeller_finish(kept);
    region_labeller_finish(counted);
    expect_same(kept.finished, want);
    EXPECT_EQ(kept.regions, static_cast<std::int64_t>(want.size()));
    EXPECT_EQ(kept.class_pixels, pixels);
    EXPECT_EQ(kept.class_regions, regions);
    EXPECT_EQ(counted.class_pixels, pixels);
    EXPECT_EQ(counted.class_regions, regions);
    EXPECT_EQ(counted.regions, kept.regions);
    EXPECT_TRUE(counted.finished.empty());
    if (HasFailure()) return;
  }
}

TEST(SmallestRegion, SpecksLeftOutByHand) {
  // Class 1: a 4-pixel L, a 2-pixel pair and a lone dot; class 2: a 3-pixel
  // bar touching the L and the pair at corners, which stays apart from them.
  const Grid g = grid_from({"1....11", "1.222..", "11....1"});
  struct Case {
    std::int64_t min;
    std::int64_t regions, pixels1, pixels2;
  } const cases[] = {{1, 4, 7, 3}, {2, 3, 6, 3}, {3, 2, 4, 3}, {4, 1, 4, 0}, {5, 0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE("smallest " + std::to_string(c.min));
    RegionLabeller l;
    region_labeller_start(l, g.width, RegionKeep::kKeep, c.min, 2);
    for (int y = 0; y < g.height; ++y)
      region_labeller_add_classes(l, g.cells.data() + static_cast<std::size_t>(y) * g.width);
    region_labeller_finish(l);
    EXPECT_EQ(l.regions, c.regions);
    EXPECT_EQ(static_cast<std::int64_t>(l.finished.size()), c.regions);
    EXPECT_EQ(l.class_pixels[1], c.pixels1);
    EXPECT_EQ(l.class_pixels[2], c.pixels2);
  }
}

}  // namespace
