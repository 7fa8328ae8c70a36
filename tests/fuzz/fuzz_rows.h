// SPDX-License-Identifier: GPL-3.0-or-later
// What the pixel-rule fuzz targets build from their input: a reader that
// hands out the input's bytes (0 once they run out), and the three padded
// source rows a row function takes, for any pixel size in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "edge_smooth/core/pixel_rule.h"

struct FuzzReader {
  const std::uint8_t *data;
  std::size_t size, pos = 0;
  std::uint8_t next() { return pos < size ? data[pos++] : 0; }
};

// Three rows of `width` pixels of `bpp` bytes each, allocated at exactly
// padded_row_bytes so the sanitizers catch any access past them, with the
// pad pixels in place. The pixels are the input's bytes, or, with
// `palette`, picked from four colours read first (so runs of equal pixels,
// where the rule's conditions fire, are common). The pad pixels are the
// row's edge pixels repeated, or with `wrap` those of the opposite edge. The
// slack past the right pad pixel holds bytes unlike any pixel.
inline void fuzz_padded_rows(FuzzReader &in, int width, int bpp, bool palette, bool wrap,
                             std::vector<std::uint8_t> (&rows)[3]) {
  const EdgeMode columns = wrap ? EdgeMode::kWrap : EdgeMode::kRepeat;
  std::vector<std::uint8_t> colours(4 * static_cast<std::size_t>(bpp));
  if (palette)
    for (auto &b : colours) b = in.next();
  const std::size_t row_bytes = padded_row_bytes(width, bpp);
  for (auto &row : rows) {
    row.resize(row_bytes);
    for (std::size_t k = 0; k < row_bytes; ++k) row[k] = static_cast<std::uint8_t>(0xA5 ^ (k * 37));
    std::uint8_t indices = 0;
    for (int x = 0; x < width; ++x) {
      std::uint8_t *p = row.data() + (x + 1) * bpp;
      if (palette) {
        if (x % 4 == 0) indices = in.next();
        std::memcpy(p, colours.data() + ((indices >> (2 * (x % 4))) & 3) * bpp, bpp);
      } else {
        for (int j = 0; j < bpp; ++j) p[j] = in.next();
      }
    }
    std::memcpy(row.data(), row.data() + (edge_source(-1, width, columns) + 1) * bpp, bpp);
    std::memcpy(row.data() + (width + 1) * bpp,
                row.data() + (edge_source(width, width, columns) + 1) * bpp, bpp);
  }
}
