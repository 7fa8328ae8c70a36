// SPDX-License-Identifier: GPL-3.0-or-later
// Unit test of the strips metrivex's GIMP 3 count reads a drawable in, along
// the host's tiles (area_measure/gimp3/tile_strips.h, which holds no libgimp
// header, so it is tested on any machine).
#include "area_measure/gimp3/tile_strips.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace {

// The strips cover y1..y2 once, in order, each within one row of tiles and
// within the memory allowed, as tall as both allow.
TEST(TileStrips, CoverTheRowsOnceWithinTileRowsAndMemory) {
  const struct {
    const char *what;
    int y1, y2, tile_rows;
    std::size_t row_bytes, max_bytes;
    int rows;                                 // of a whole strip
    std::vector<std::pair<int, int>> strips;  // top, rows
  } cases[] = {
      {"from a tile edge", 0, 200, 64, 100, 1 << 20, 64, {{0, 64}, {64, 64}, {128, 64}, {192, 8}}},
      {"from inside a tile", 3, 130, 64, 100, 1 << 20, 64, {{3, 61}, {64, 64}, {128, 2}}},
      {"within one tile row", 70, 90, 64, 100, 1 << 20, 64, {{70, 20}}},
      {"ending on a tile edge", 60, 128, 64, 100, 1 << 20, 64, {{60, 4}, {64, 64}}},
      {"one row", 99, 100, 64, 100, 1 << 20, 64, {{99, 1}}},
      {"nothing", 50, 50, 64, 100, 1 << 20, 64, {}},
      // A tile row of 64 x 1000 bytes in 20000: 16 rows (the largest
      // divisor of 64 that fits), so a tile row splits in four.
      {"wide rows", 10, 70, 64, 1000, 20000, 16, {{10, 6}, {16, 16}, {32, 16}, {48, 16}, {64, 6}}},
      // 48-row tiles in 30 rows' memory: 24 rows, half a tile row.
      {"tiles of 48 rows", 40, 100, 48, 10, 300, 24, {{40, 8}, {48, 24}, {72, 24}, {96, 4}}},
      {"a row wider than the memory", 5, 8, 64, 5000, 1000, 1, {{5, 1}, {6, 1}, {7, 1}}},
      {"above the image", -70, 10, 64, 100, 1 << 20, 64, {{-70, 6}, {-64, 64}, {0, 10}}},
      {"no tile height", 0, 3, 0, 100, 1 << 20, 1, {{0, 1}, {1, 1}, {2, 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const TileStrips plan = tile_strips(c.y1, c.y2, c.tile_rows, c.row_bytes, c.max_bytes);
    EXPECT_EQ(plan.rows, c.rows);
    std::vector<std::pair<int, int>> strips;
    for (int i = 0; i < plan.count; ++i)
      strips.emplace_back(tile_strip_top(plan, i), tile_strip_rows(plan, i));
    EXPECT_EQ(strips, c.strips);
  }
}

}  // namespace
