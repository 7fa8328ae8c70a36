// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: blenvex's row functions and smooth_pixel against the plain
// rule of the tests (tests/support/plain_rule.h), byte for byte, on any
// neighbourhood, in every pixel layout the interface takes (1 to 4 bytes,
// with alpha or not), on rows of 1 to 80 pixels and any span of them.
//
// Input: byte 0 picks the layout (bits 0-2), how pixels are given (bit 3)
// and whether the pad pixels wrap round to the opposite edge (bit 4); bytes 1-3 the row width and
// the span [x1, x2). Then either the raw bytes of the three rows, or four palette colours followed
// by 2-bit palette indices, which makes the equal neighbours the rule looks for common. Missing
// bytes are 0.
//
// Each source row is allocated at exactly padded_row_bytes, and the output
// at exactly the span, so a read or write past what the interface grants is
// an AddressSanitizer finding.
#include <cstdint>
#include <cstring>
#include <vector>

#include "edge_smooth/core/pixel_rule.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_rows.h"
#include "tests/support/plain_rule.h"

namespace {

constexpr int kMaxWidth = 80;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzReader in{data, size};
  const std::uint8_t mode = in.next();
  const int bpp = 1 + ((mode >> 1) & 3);
  const bool has_alpha = mode & 1;
  const bool palette = mode & 8;
  const bool wrap = mode & 16;
  const int width = 1 + in.next() % kMaxWidth;
  const int x1 = in.next() % width;
  const int x2 = x1 + 1 + in.next() % (width - x1);

  std::vector<std::uint8_t> rows[3];
  fuzz_padded_rows(in, width, bpp, palette, wrap, rows);

  std::vector<std::uint8_t> out(static_cast<std::size_t>(x2 - x1) * bpp);
  select_smooth_row(bpp, has_alpha)(rows[0].data(), rows[1].data(), rows[2].data(), x1, x2,
                                    out.data());

  for (int x = x1; x < x2; ++x) {
    plain::Pixel n[9];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) n[r * 3 + c] = plain::pixel_at(rows[r].data(), x + c, bpp);
    std::uint8_t expect[4];
    plain::smooth(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], has_alpha, expect);
    std::vector<std::uint8_t> one(bpp);  // exactly one pixel
    smooth_pixel(rows[0].data(), rows[1].data(), rows[2].data(), x, bpp, has_alpha, one.data());
    const std::uint8_t *got = out.data() + (x - x1) * bpp;
    for (int j = 0; j < bpp; ++j) {
      FUZZ_CHECK(got[j] == expect[j],
                 "bpp %d alpha %d width %d span [%d,%d): pixel %d byte %d is %d, plain rule %d",
                 bpp, has_alpha, width, x1, x2, x, j, got[j], expect[j]);
      FUZZ_CHECK(one[j] == expect[j],
                 "bpp %d alpha %d: smooth_pixel at %d byte %d is %d, plain rule %d", bpp, has_alpha,
                 x, j, one[j], expect[j]);
    }
  }
  return 0;
}
