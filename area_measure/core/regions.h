// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's region labelling: splits the counted pixels of an image into
// regions, each a set of pixels of one class (one colour) joined through
// their 8 neighbours, and gives each region's pixel count, bounding box,
// centre and the raster position of its first pixel.
//
// The image is fed one row at a time, top to bottom, in any grouping of rows
// (strips of any height, or single rows: the labeller never sees where a
// strip ends). It keeps the runs of the row before and a union-find over the
// regions still open, renumbered after every row, so its memory grows with
// the width and, when finished regions are kept, with their number, never
// with the height. Host-free: the dialogs, the batch engine and the tests
// share it.
#pragma once

#include <cstdint>
#include <vector>

// One finished region. Positions are in pixels, x to the right and y down
// from the top-left corner of the area fed to the labeller.
struct RegionStats {
  std::uint32_t class_id = 0;  // the class its pixels share (1 for 0/1 rows)
  std::int64_t pixels = 0;     // how many pixels it holds
  // Raster position y * width + x of its first pixel (the top-most, then the
  // left-most of that row): regions sort into their reading order by it.
  std::int64_t first = 0;
  std::int32_t left = 0, top = 0;      // bounding box, first column and row
  std::int32_t right = 0, bottom = 0;  // and last column and row (inclusive)
  std::int64_t sum_x = 0;              // exact sums of its pixels' x and y: the centre
  std::int64_t sum_y = 0;              // is (sum + pixels / 2) / pixels, see below
};

// The mean of the region's pixel centres (x + 0.5, y + 0.5), as the double
// nearest to the exact value (sum + pixels / 2) / pixels.
double region_centre_x(const RegionStats &region);
double region_centre_y(const RegionStats &region);

// What the labeller does with a region once it is finished.
enum class RegionKeep {
  kCount,  // count it only: memory grows with the width alone
  kKeep,   // also append it to RegionLabeller::finished
};

// A run of pixels of one class in one row: columns x0..x1 inclusive, and
// the index of its open region in the labeller's working tables.
struct RegionRun {
  std::int32_t x0 = 0, x1 = 0;
  std::uint32_t class_id = 0;
  std::uint32_t label = 0;
};

// The labeller's state. Set it up with region_labeller_start; the fields
// below `regions` are its working tables and not for callers.
struct RegionLabeller {
  std::int32_t width = 0;
  std::int64_t rows = 0;     // rows fed so far
  std::int64_t regions = 0;  // regions of min_pixels or more finished so
                             // far; all of them once region_labeller_finish
                             // has run
  RegionKeep keep = RegionKeep::kCount;
  // The smallest region that counts: a finished region of fewer pixels is
  // left out of `regions`, `finished` and the totals below, as if its
  // pixels had not been counted.
  std::int64_t min_pixels = 1;
  // The finished regions (with RegionKeep::kKeep), in the order they finish;
  // region_labeller_finish sorts them into raster order of their first
  // pixel, which numbers them 1, 2, ... as a reader finds them.
  std::vector<RegionStats> finished;
  // Per class id k, from 1 up to the `classes` given at the start: the
  // pixels of its regions that count and their number (index 0 unused).
  // Classes above that are labelled but not totalled.
  std::vector<std::int64_t> class_pixels, class_regions;
  bool overflowed = false;  // a row was refused as one too many for the sums
  bool closed = false;      // region_labeller_finish has run

  std::int64_t max_rows = 0;
  std::vector<RegionRun> previous, current;  // runs of the row before, this row
  std::vector<RegionStats> open;             // one per label
  std::vector<std::uint32_t> parent;         // union-find over labels
  std::vector<std::uint64_t> mark;           // per label: the last row that reached it
  std::vector<std::uint32_t> free_labels;    // labels to hand out again
  std::vector<std::uint32_t> merged;         // labels joined into others this row
  std::vector<std::uint64_t> edges;          // where this row's runs start and end
};

// Starts a labelling of rows `width` pixels wide (0 or more), dropping any
// earlier state. Regions of fewer than `min_pixels` pixels (below 1 taken
// as 1) are dropped; classes 1 to `classes` are totalled.
void region_labeller_start(RegionLabeller &labeller, std::int32_t width,
                           RegionKeep keep = RegionKeep::kKeep, std::int64_t min_pixels = 1,
                           std::uint32_t classes = 1);

// Feeds the next row, `width` class ids: 0 for a pixel not counted, k for a
// pixel of class k (colour k, so that several colours are labelled in one
// pass; pixels of different classes never join). Returns false, and feeds
// nothing, once the rows would be too many for the exact sums (more rows
// than region_labeller_row_limit gives) or after region_labeller_finish.
bool region_labeller_add_classes(RegionLabeller &labeller, const std::uint32_t *classes);

// Feeds the next row as one byte per pixel, non-zero for a counted pixel
// (class 1), 0 for one not counted: the single-colour case of the dialogs.
bool region_labeller_add_flags(RegionLabeller &labeller, const std::uint8_t *flags);

// Closes the regions still open after the last row and sorts `finished`
// into raster order of the first pixels. Afterwards `regions` is the number
// of regions in the whole area.
void region_labeller_finish(RegionLabeller &labeller);

// The most rows a labelling of `width` pixels takes, so that no sum can
// overflow: 2^62 / (width * max(width, rows)) in effect; over 30 million
// rows at a width of 8192.
std::int64_t region_labeller_row_limit(std::int32_t width);

// Sorts one row of pixels into classes by colour, for a labelling of several
// colours in one pass: classes[j] is k + 1 when the first `colour_bytes`
// bytes of pixel j (of `pixel_bytes` bytes; alpha after the colour and not
// looked at) equal colour k of `colours` (`n_colours` colours of
// `colour_bytes` bytes each, one after another), 0 when it is none of them.
// With colours listed twice the first wins. counts[k] grows by the number of
// pixels of colour k. Either of classes and counts may be null: only the
// counts, or only the classes, are wanted. One colour is matched by
// count_row_matches (area_core.h), in any integer layout.
void classify_row_colours(const std::uint8_t *pixels, int width, int pixel_bytes, int colour_bytes,
                          const std::uint8_t *colours, int n_colours, std::uint32_t *classes,
                          std::int64_t *counts);
