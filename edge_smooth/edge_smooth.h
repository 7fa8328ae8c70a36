// blenvex: softens the stair-stepped edges of pixel art. Each pixel is
// magnified three times with the Scale3x rules and the nine sub-pixels are
// averaged back into one, weighted 3 at the corners, 5 at the edge middles and
// 6 at the centre.
//
// This header holds the host-free pixel rule and the record the row driver
// streams the drawable through. The rule never sees libgimp, so it is tested
// and benchmarked without the host.
#pragma once

#include <cstddef>
#include <cstdint>

// Three padded source rows around the row being smoothed, and the output row.
// A source row holds the drawable's full width W plus one pad pixel on each
// side: pixel k sits at padded index k + 1, index 0 repeats pixel 0 and index
// W + 1 repeats pixel W - 1, so every pixel has a left and a right neighbour.
// The driver rotates the three by swapping pointers.
struct RowWindow {
  int bpp = 0;             // 1 to 4: grey, grey+alpha, RGB, RGBA
  bool has_alpha = false;  // alpha is the last byte of a pixel
  std::uint8_t *above = nullptr;
  std::uint8_t *current = nullptr;
  std::uint8_t *below = nullptr;
  std::uint8_t *output = nullptr;  // pixel x at byte x * bpp, no pad
};

// Smooths pixels x1 .. x2-1 of one row: the neighbourhood of pixel x is
// padded indices x, x+1, x+2 of above, current and below; its result goes
// to out + (x - x1) * bpp. The rows must have the pad pixels in place.
using SmoothRowFn = void (*)(const std::uint8_t *above,
                             const std::uint8_t *current,
                             const std::uint8_t *below, int x1, int x2,
                             std::uint8_t *out);

// The row function specialised for one pixel layout, chosen once per pass.
// bpp must be 1 to 4.
SmoothRowFn select_smooth_row(int bpp, bool has_alpha);

// One output pixel: the same rule as the row functions, for pixel x of the
// padded rows, written to out (bpp bytes).
void smooth_pixel(const std::uint8_t *above, const std::uint8_t *current,
                  const std::uint8_t *below, int x, int bpp, bool has_alpha,
                  std::uint8_t *out);

// Bytes to allocate for one padded source row of a drawable `width` pixels
// wide. Includes slack past the right pad pixel (64 bytes), which the row
// functions' whole-pixel and 16-byte vector loads may read.
std::size_t padded_row_bytes(int width, int bpp);

// ---------------------------------------------------------------------------
// The host side: the plug-in's query and run procedures and the row-window
// driver. They take libgimp's own records, named here by forward declaration
// so that this header stays free of host headers; only the files that make
// host calls include <libgimp/gimp.h>.
struct _GimpDrawable;
struct _GimpParam;

// Registers "gimp_plugin_blenvex" with the host's procedure database.
void blenvex_query(void);

// The run procedure handed to gimp_main: checks the call, starts the
// progress display, sizes the tile cache, smooths the drawable and answers
// with a one-element status array that outlives the call.
void blenvex_run(const char *name, int nparams, const _GimpParam *param,
                 int *nreturn_vals, _GimpParam **return_vals);

// Smooths every pixel inside the selection bounds of the drawable into its
// shadow buffer, row by row through a RowWindow, then merges the shadow with
// undo and marks the bounds as changed. Progress must already be started.
// Uses a worker thread for the smoothing when the machine has more than one
// core.
void smooth_drawable(_GimpDrawable *drawable);

// The same pass, with the rows smoothed on one worker thread between the
// host transfers (use_worker) or on the calling thread. Only the calling
// thread calls libgimp; host calls and output are the same either way.
void smooth_drawable_on(_GimpDrawable *drawable, bool use_worker);
