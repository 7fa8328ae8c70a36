// SPDX-License-Identifier: GPL-3.0-or-later
// The row-window driver: streams one drawable through a window of three
// padded source rows, smooths the selection bounds row by row into the
// shadow buffer, then merges the shadow with undo and updates the bounds.
//
// Most of a pass is the host's row transfers; the smoothing adds up to a
// tenth on busy images. To hide that too, on a machine with more than one
// core the smoothing runs on one worker thread while the calling thread, the
// only one that talks to libgimp, reads rows ahead and writes finished ones. The rows read and
// written, and their order, are the same either way, and so is every output byte.

// Pixel regions, gimp_drawable_flush and gimp_drawable_mask_bounds are
// deprecated in libgimp 2.10 but are the interface this plug-in uses.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <libgimp/gimp.h>

#include "edge_smooth/gimp2/blenvex.h"

namespace {

// How far the reads run ahead of the writes, in rows. The calling thread
// alternates one read and one write, so the source rows it reads and the
// shadow rows it writes each stay within one row of tiles at a time, which
// the tile cache (two rows of tiles plus two) holds without refetching.
constexpr int kLead = 16;
// Source rows kept: the lead plus the three rows of the window.
constexpr int kSourceSlots = kLead + 3;
constexpr int kOutputSlots = kLead + 1;
// A thread that has to wait waits for this many rows at once, so that the
// two threads wake each other a few times per tile row, not on every row.
constexpr int kWakeBatch = 4;
static_assert(2 * kWakeBatch <= kLead + 2 && kWakeBatch <= kOutputSlots,
              "the waits must not block each other");

// One pass over the rows of the bounds. The source rows are read in the
// order the window needs them: entry 0 is the first row of the bounds
// (priming the window), entry j for j >= 1 is row min(y1 + j, y2 - 1), so
// output row i (row y1 + i) has entries max(i - 1, 0), i and i + 1 as its
// rows above, current and below: the first and last rows of the bounds are
// their own upper and lower neighbours. Entry j lives in source slot
// j % kSourceSlots, output row i in output slot i % kOutputSlots.
struct RowPipeline {
  SmoothRowFn smooth_row = nullptr;
  int bpp = 0;
  bool has_alpha = false;
  int x1 = 0, x2 = 0;
  int rows = 0;  // y2 - y1
  std::uint8_t *source[kSourceSlots] = {};
  std::uint8_t *output[kOutputSlots] = {};

  // Shared between the calling thread and the worker, under `lock`.
  std::mutex lock;
  std::condition_variable worker_wake;
  std::condition_variable host_wake;
  int entries_read = 0;  // entries 0 .. entries_read - 1 are in place
  int rows_done = 0;     // output rows 0 .. rows_done - 1 are smoothed
  int rows_written = 0;  // output rows 0 .. rows_written - 1 are sent
  bool worker_waiting = false;
  int worker_wants_entries = 0, worker_wants_written = 0;
  bool host_waiting = false;
  int host_wants_rows = 0;
};

// Smooths output row i from the three source entries around it.
void smooth_row_at(const RowPipeline &p, int i) {
  RowWindow win;
  win.bpp = p.bpp;
  win.has_alpha = p.has_alpha;
  win.above = p.source[std::max(i - 1, 0) % kSourceSlots];
  win.current = p.source[i % kSourceSlots];
  win.below = p.source[(i + 1) % kSourceSlots];
  win.output = p.output[i % kOutputSlots];
  p.smooth_row(win.above, win.current, win.below, p.x1, p.x2,
               win.output + static_cast<std::size_t>(p.x1) * p.bpp);
}

bool worker_may_go(const RowPipeline &p) {
  return p.entries_read >= p.worker_wants_entries && p.rows_written >= p.worker_wants_written;
}

// The worker: smooths the rows in order as their source rows arrive and
// their output slots come free. It never calls libgimp.
gpointer smooth_rows_worker(gpointer data) {
  RowPipeline &p = *static_cast<RowPipeline *>(data);
  for (int i = 0; i < p.rows; ++i) {
    {
      std::unique_lock<std::mutex> hold(p.lock);
      const int need_entries = i + 2;
      const int need_written = i + 1 - kOutputSlots;
      if (p.entries_read < need_entries || p.rows_written < need_written) {
        p.worker_wants_entries = std::min(need_entries + kWakeBatch - 1, p.rows + 1);
        p.worker_wants_written = need_written;
        p.worker_waiting = true;
        p.worker_wake.wait(hold, [&] { return worker_may_go(p); });
        p.worker_waiting = false;
      }
    }

    smooth_row_at(p, i);

    std::lock_guard<std::mutex> hold(p.lock);
    p.rows_done = i + 1;
    if (p.host_waiting && p.rows_done >= p.host_wants_rows) p.host_wake.notify_one();
  }
  return nullptr;
}

// Reads row y of the drawable into a padded buffer: W pixels at byte offset
// bpp, then the edge pixels repeated into the two pads.
void read_padded_row(GimpPixelRgn *src, std::uint8_t *buf, int width, int bpp, int y) {
  gimp_pixel_rgn_get_row(src, buf + bpp, 0, y, width);
  std::memcpy(buf, buf + bpp, bpp);
  std::memcpy(buf + static_cast<std::size_t>(width + 1) * bpp,
              buf + static_cast<std::size_t>(width) * bpp, bpp);
}

}  // namespace

void smooth_drawable_on(GimpDrawable *drawable, bool use_worker) {
  const gint32 id = drawable->drawable_id;
  const int width = static_cast<int>(drawable->width);
  const int height = static_cast<int>(drawable->height);
  const int bpp = static_cast<int>(drawable->bpp);

  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  gimp_drawable_mask_bounds(id, &x1, &y1, &x2, &y2);

  RowPipeline p;
  p.bpp = bpp;
  p.has_alpha = gimp_drawable_has_alpha(id);
  p.smooth_row = select_smooth_row(bpp, p.has_alpha);
  p.x1 = x1;
  p.x2 = x2;
  p.rows = std::max(y2 - y1, 0);

  GimpPixelRgn src, dst;
  gimp_pixel_rgn_init(&src, drawable, 0, 0, width, height, FALSE, FALSE);
  gimp_pixel_rgn_init(&dst, drawable, 0, 0, width, height, TRUE, TRUE);

  const std::size_t row_bytes = padded_row_bytes(width, bpp);
  for (std::uint8_t *&buf : p.source) buf = static_cast<std::uint8_t *>(g_malloc0(row_bytes));
  for (std::uint8_t *&buf : p.output) buf = static_cast<std::uint8_t *>(g_malloc0(row_bytes));

  GThread *worker = nullptr;
  if (use_worker && p.rows > 0)
    worker = g_thread_try_new("blenvex-rows", smooth_rows_worker, &p, nullptr);

  auto read_entry = [&](int j) {
    const int y = j == 0 ? y1 : std::min(y1 + j, y2 - 1);
    read_padded_row(&src, p.source[j % kSourceSlots], width, bpp, y);
    if (worker == nullptr) {
      p.entries_read = j + 1;
      return;
    }
    std::lock_guard<std::mutex> hold(p.lock);
    p.entries_read = j + 1;
    if (p.worker_waiting && worker_may_go(p)) p.worker_wake.notify_one();
  };

  if (p.rows > 0)
    for (int j = 0; j <= std::min(kLead, p.rows); ++j) read_entry(j);

  for (int i = 0; i < p.rows; ++i) {
    // Entry i + kLead + 1 goes into the slot of entry i - 2, which no row
    // from i on needs.
    if (i + kLead + 1 <= p.rows) read_entry(i + kLead + 1);

    if (worker == nullptr) {
      smooth_row_at(p, i);
    } else {
      std::unique_lock<std::mutex> hold(p.lock);
      if (p.rows_done <= i) {
        p.host_wants_rows = std::min(i + kWakeBatch, p.rows);
        p.host_waiting = true;
        p.host_wake.wait(hold, [&] { return p.rows_done >= p.host_wants_rows; });
        p.host_waiting = false;
      }
    }

    const int y = y1 + i;
    gimp_pixel_rgn_set_row(&dst, p.output[i % kOutputSlots] + static_cast<std::size_t>(x1) * bpp,
                           x1, y, x2 - x1);
    if (worker != nullptr) {
      std::lock_guard<std::mutex> hold(p.lock);
      p.rows_written = i + 1;
      if (p.worker_waiting && worker_may_go(p)) p.worker_wake.notify_one();
    }

    if ((y & 31) == 0) gimp_progress_update(static_cast<gdouble>(y - y1) / (y2 - y1));
  }
  if (worker != nullptr) g_thread_join(worker);
  gimp_progress_update(1.0);

  gimp_drawable_flush(drawable);
  // Empty bounds (a selection that misses the drawable) write no pixel, so
  // the host never makes a shadow, and merging a shadow it does not have
  // draws a critical warning from it. There is nothing to merge then.
  if (x1 < x2 && y1 < y2) gimp_drawable_merge_shadow(id, TRUE);
  gimp_drawable_update(id, x1, y1, x2 - x1, y2 - y1);

  for (std::uint8_t *buf : p.source) g_free(buf);
  for (std::uint8_t *buf : p.output) g_free(buf);
}

void smooth_drawable(GimpDrawable *drawable) {
  smooth_drawable_on(drawable, g_get_num_processors() > 1);
}
