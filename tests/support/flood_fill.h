// SPDX-License-Identifier: GPL-3.0-or-later
// The plain reference that metrivex's streaming region labelling is judged
// against, in the unit tests and under the fuzzer: a flood fill over the
// whole image at once, through the 8 neighbours, started at each unvisited
// counted pixel in raster order, so the regions come out numbered as the
// labeller must number them. cells holds a class id per pixel, row by row;
// 0 is no class.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "area_measure/core/regions.h"
#include "tests/support/pixel_stats.h"

inline std::vector<RegionStats> flood_fill_regions(const std::vector<std::uint32_t> &cells, int w,
                                                   int h) {
  std::vector<RegionStats> out;
  std::vector<char> seen(cells.size(), 0);
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      if (cells[at] == 0 || seen[at]) continue;
      RegionStats r;
      r.class_id = cells[at];
      r.first = static_cast<std::int64_t>(at);
      r.left = r.right = x;
      r.top = r.bottom = y;
      seen[at] = 1;
      stack.push_back({x, y});
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        add_pixel(r, px, py);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const std::size_t n = static_cast<std::size_t>(ny) * w + nx;
            if (seen[n] || cells[n] != r.class_id) continue;
            seen[n] = 1;
            stack.push_back({nx, ny});
          }
      }
      out.push_back(r);
    }
  return out;
}
