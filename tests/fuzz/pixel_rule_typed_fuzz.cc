// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: blenvex's row functions for every channel type (8-, 16- and
// 32-bit integers, float, double), 1 to 4 channels, with alpha or not,
// against the typed plain rule of the tests (tests/support/plain_rule_typed.h),
// bit for bit, on rows of 1 to 40 pixels and any span of them.
//
// Input: byte 0 picks the channel type (bits 0-2, modulo 5), the channels
// (bits 3-4) and alpha (bit 5), whether pixels come from a palette (bit 6)
// and whether the pad pixels wrap round to the opposite edge (bit 7); bytes 1-3 the row width and
// the span [x1, x2). Then the raw bytes of the three rows, or four palette pixels followed by 2-bit
// palette indices (equal neighbours are what the rule looks for, and raw floating-point bytes are
// rarely equal). Missing bytes are 0. Any bit pattern is a valid floating-point channel here, NaN
// and infinity included: results are compared bitwise, except that a NaN matches any NaN (which of
// several NaN inputs a sum passes on is the processor's choice).
//
// Each source row is allocated at exactly padded_row_bytes and the output at
// exactly the span, so reads or writes past them are AddressSanitizer
// findings.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "edge_smooth/core/pixel_rule.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_rows.h"
#include "tests/support/plain_rule_typed.h"

namespace {

constexpr int kMaxWidth = 40;

template <typename T>
void check_type(ChannelType type, int channels, bool has_alpha, bool palette, bool wrap,
                FuzzReader &in) {
  const int bpp = channels * static_cast<int>(sizeof(T));
  FUZZ_CHECK(channel_bytes(type) == static_cast<int>(sizeof(T)), "channel_bytes");
  const int width = 1 + in.next() % kMaxWidth;
  const int x1 = in.next() % width;
  const int x2 = x1 + 1 + in.next() % (width - x1);

  std::vector<std::uint8_t> rows[3];
  fuzz_padded_rows(in, width, bpp, palette, wrap, rows);

  const SmoothRowFn fn = select_smooth_row_for(type, channels, has_alpha);
  FUZZ_CHECK(fn != nullptr, "no row function for type %d, %d channels", static_cast<int>(type),
             channels);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(x2 - x1) * bpp);
  fn(rows[0].data(), rows[1].data(), rows[2].data(), x1, x2, out.data());

  auto pixel = [&](int r, int padded) {
    plain_typed::Pixel<T> p(channels);
    std::memcpy(p.data(), rows[r].data() + padded * bpp, bpp);
    return p;
  };
  for (int x = x1; x < x2; ++x) {
    const plain_typed::Pixel<T> expect = plain_typed::smooth<T>(
        pixel(0, x), pixel(0, x + 1), pixel(0, x + 2), pixel(1, x), pixel(1, x + 1),
        pixel(1, x + 2), pixel(2, x), pixel(2, x + 1), pixel(2, x + 2), has_alpha);
    for (int j = 0; j < channels; ++j) {
      T got;
      std::memcpy(&got, out.data() + (x - x1) * bpp + j * sizeof(T), sizeof(T));
      FUZZ_CHECK(same_value(got, expect[j]),
                 "type %d, %d channels, alpha %d, width %d, span [%d,%d): pixel %d channel %d "
                 "is %.17g, plain rule %.17g",
                 static_cast<int>(type), channels, has_alpha, width, x1, x2, x, j,
                 static_cast<double>(got), static_cast<double>(expect[j]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzReader in{data, size};
  const std::uint8_t mode = in.next();
  const int channels = 1 + ((mode >> 3) & 3);
  const bool has_alpha = mode & 32;
  const bool palette = mode & 64;
  const bool wrap = mode & 128;
  switch ((mode & 7) % 5) {
    case 0:
      check_type<std::uint8_t>(ChannelType::kU8, channels, has_alpha, palette, wrap, in);
      break;
    case 1:
      check_type<std::uint16_t>(ChannelType::kU16, channels, has_alpha, palette, wrap, in);
      break;
    case 2:
      check_type<std::uint32_t>(ChannelType::kU32, channels, has_alpha, palette, wrap, in);
      break;
    case 3:
      check_type<float>(ChannelType::kFloat, channels, has_alpha, palette, wrap, in);
      break;
    default:
      check_type<double>(ChannelType::kDouble, channels, has_alpha, palette, wrap, in);
      break;
  }
  return 0;
}
