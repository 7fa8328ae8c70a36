// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex: softens the stair-stepped edges of pixel art. Each pixel is
// magnified three times with the Scale3x rules and the nine sub-pixels are
// averaged back into one, weighted 3 at the corners, 5 at the edge middles and
// 6 at the centre.
//
// This header holds the host-free pixel rule and the record the row drivers
// stream a drawable through. It includes no host header: the same rule runs
// behind the GIMP 2 and GIMP 3 adapters and the batch front-ends, and is
// tested and benchmarked without any host.
#pragma once

#include <cstddef>
#include <cstdint>

// Three padded source rows around the row being smoothed, and the output row.
// A source row holds the drawable's full width W plus one pad pixel on each
// side: pixel k sits at padded index k + 1, and indices 0 and W + 1 hold the
// pixels that stand at columns -1 and W (edge_source below: pixel 0 and
// pixel W - 1 repeated, or wrapped round, pixel W - 1 and pixel 0), so every
// pixel has a left and a right neighbour.
// The driver rotates the three by swapping pointers.
struct RowWindow {
  int bpp = 0;             // 1 to 4: grey, grey+alpha, RGB, RGBA
  bool has_alpha = false;  // alpha is the last byte of a pixel
  std::uint8_t *above = nullptr;
  std::uint8_t *current = nullptr;
  std::uint8_t *below = nullptr;
  std::uint8_t *output = nullptr;  // pixel x at byte x * bpp, no pad
};

// What the rule sees beyond an image's edge along one axis: the edge pixel
// repeated, as a picture ends, or the pixel of the opposite edge, as a tile
// that repeats goes on.
enum class EdgeMode { kRepeat, kWrap };

// The edge modes of an image: columns beyond its left and right edges, rows
// above its top and below its bottom.
struct Edges {
  EdgeMode columns = EdgeMode::kRepeat;
  EdgeMode rows = EdgeMode::kRepeat;
};

// The position, along an axis of `size` pixels (size >= 1), of the pixel
// that stands at position i: i itself for 0 <= i < size; beyond the axis,
// the nearest edge's (kRepeat) or the one a whole number of sizes away
// (kWrap). Drivers lay out the pad pixels and the rows above and below with
// it; only those differ between the modes, never the row functions.
int edge_source(int i, int size, EdgeMode mode);

// Smooths pixels x1 .. x2-1 of one row: the neighbourhood of pixel x is
// padded indices x, x+1, x+2 of above, current and below; its result goes
// to out + (x - x1) * bpp. The rows must have the pad pixels in place.
using SmoothRowFn = void (*)(const std::uint8_t *above, const std::uint8_t *current,
                             const std::uint8_t *below, int x1, int x2, std::uint8_t *out);

// The row function specialised for one pixel layout, chosen once per pass.
// bpp must be 1 to 4.
SmoothRowFn select_smooth_row(int bpp, bool has_alpha);

// One output pixel: the same rule as the row functions, for pixel x of the
// padded rows, written to out (bpp bytes).
void smooth_pixel(const std::uint8_t *above, const std::uint8_t *current, const std::uint8_t *below,
                  int x, int bpp, bool has_alpha, std::uint8_t *out);

// Bytes to allocate for one padded source row of a drawable `width` pixels
// wide. Includes slack past the right pad pixel (64 bytes), which the row
// functions' whole-pixel and 16-byte vector loads may read.
std::size_t padded_row_bytes(int width, int bpp);

// ---------------------------------------------------------------------------
// The same rule at any precision, in the drawable's own channel type.

// Channel types of a pixel: 8-, 16- and 32-bit unsigned integers, 32- and
// 64-bit floating point. (16-bit floating point is worked on as 32-bit float:
// every half value is exactly a float.)
enum class ChannelType { kU8, kU16, kU32, kFloat, kDouble };

// Bytes of one channel of the type.
int channel_bytes(ChannelType type);

// The row function for pixels of `channels` channels (1 to 4) of `type`,
// alpha last when has_alpha; nullptr for any other layout. Rows are laid out
// as for select_smooth_row with bpp = channels * channel_bytes(type), and
// padded_row_bytes gives their size. Pixels are equal when all their bytes
// are (channels and alpha, bitwise); a pixel is transparent when its alpha
// channel has the value 0. The weighted sum of a channel is rounded as
// (sum + 19) / 38 in integer arithmetic for the integer types; for the
// floating-point types it is summed in double in sub-pixel order E0 .. E8,
// divided by 38 and rounded once to the channel type. 8-bit pixels use the
// same functions as select_smooth_row.
SmoothRowFn select_smooth_row_for(ChannelType type, int channels, bool has_alpha);
