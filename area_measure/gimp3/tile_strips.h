// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex for GIMP 3: the strips of rows the count reads a drawable and its
// selection in, laid along the host's tiles, and the bound it sets on GEGL's
// tile cache while it reads them. No libgimp header, so the plan is tested
// on any machine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The memory a strip of a layer and its selection may take.
constexpr std::size_t kStripMaxBytes = std::size_t{16} << 20;

// How many rows of tiles a reader of the strips below lets GEGL's tile
// cache keep. Measured in GIMP 3.0.4 and 3.2.6 on 4096x4096 layers in tiles
// of 128 rows: three to five tile rows read fastest; two or six made the
// read of a float layer and its selection 1.3 to 1.5 times slower, and
// 8-bit and 16-bit ones 1.3 times.
constexpr int kCachedTileRows = 4;

// Strips of whole rows for reading rows y1 to y2 (y2 excluded) from a host
// that keeps its pixels in tiles `tile_rows` high, their top edges at the
// multiples of tile_rows. Each strip lies within one row of tiles: all of
// it (cut only by y1 and y2) when `rows` rows of `row_bytes` fit in
// `max_bytes`, else the largest equal part of it that does (a divisor of
// tile_rows, down to one row), so that no tile is shared by two strips
// unless memory demands it. (GIMP 3 hands a layer and its selection over
// fastest this way: a tile row at a time, with kCachedTileRows, they took
// about two thirds of the time of strips of 256 rows from y1 at 8 and 16
// bits, and in float about as long, measured in 3.0.4 and 3.2.6.) The
// plan also gives the bound for GEGL's tile cache while the strips are
// read: kCachedTileRows rows of tiles.
struct TileStrips {
  int y1 = 0, y2 = 0;
  int rows = 1;                   // the rows of a whole strip: a divisor of tile_rows
  int base = 0;                   // strip i ends where row base + (i + 1) * rows begins
  int count = 0;                  // strips
  std::uint64_t cache_bytes = 0;  // kCachedTileRows rows of tiles
};

inline TileStrips tile_strips(int y1, int y2, int tile_rows, std::size_t row_bytes,
                              std::size_t max_bytes) {
  TileStrips s;
  s.y1 = y1;
  s.y2 = y2;
  if (tile_rows < 1) tile_rows = 1;
  s.cache_bytes =
      std::uint64_t{kCachedTileRows} * static_cast<std::uint64_t>(tile_rows) * row_bytes;
  int rows = tile_rows;
  while (rows > 1 && static_cast<std::size_t>(rows) * row_bytes > max_bytes) {
    do --rows;
    while (tile_rows % rows != 0);
  }
  s.rows = rows;
  // The last multiple of `rows` at or before y1 (a negative y1 too), so
  // that the strips' edges fall on the tiles' edges.
  s.base = y1 - ((y1 % rows) + rows) % rows;
  if (y2 > y1) s.count = static_cast<int>((static_cast<long long>(y2) - s.base + rows - 1) / rows);
  return s;
}

// The first row of strip i, and how many rows it has.
inline int tile_strip_top(const TileStrips &s, int i) {
  return std::max(s.y1, s.base + i * s.rows);
}
inline int tile_strip_rows(const TileStrips &s, int i) {
  return std::min(s.y2, s.base + (i + 1) * s.rows) - tile_strip_top(s, i);
}
