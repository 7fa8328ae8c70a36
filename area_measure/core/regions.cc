// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's region labelling, one row at a time: the row is cut into runs
// of one class, each run joins the runs of the row before that share its
// class and touch it (overlap, or meet at a corner), and a union-find over
// the open regions records the joins. After each row the regions that no
// run continued are finished, and their labels, and those of regions joined
// into others, are freed for new regions, so the tables never hold more
// labels than the two rows have runs.
#include "area_measure/core/regions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "area_measure/core/area_core.h"

namespace {

constexpr std::int64_t kSumLimit = std::int64_t{1} << 62;

std::uint32_t find_root(std::vector<std::uint32_t> &parent, std::uint32_t label) {
  std::uint32_t root = label;
  while (parent[root] != root) root = parent[root];
  while (parent[label] != root) {  // shorten the path for the next lookups
    const std::uint32_t next = parent[label];
    parent[label] = root;
    label = next;
  }
  return root;
}

void merge_stats(RegionStats &into, const RegionStats &from) {
  into.pixels += from.pixels;
  into.first = std::min(into.first, from.first);
  into.left = std::min(into.left, from.left);
  into.top = std::min(into.top, from.top);
  into.right = std::max(into.right, from.right);
  into.bottom = std::max(into.bottom, from.bottom);
  into.sum_x += from.sum_x;
  into.sum_y += from.sum_y;
}

// Joins the regions of labels a and b; returns the surviving root. The
// other root is remembered, to be handed out again once the row is done.
std::uint32_t unite(RegionLabeller &l, std::uint32_t a, std::uint32_t b) {
  a = find_root(l.parent, a);
  b = find_root(l.parent, b);
  if (a == b) return a;
  if (b < a) std::swap(a, b);
  merge_stats(l.open[a], l.open[b]);
  l.parent[b] = a;
  l.merged.push_back(b);
  return a;
}

void add_run(RegionStats &s, std::int32_t x0, std::int32_t x1, std::int64_t y) {
  const std::int64_t n = static_cast<std::int64_t>(x1) - x0 + 1;
  s.pixels += n;
  s.left = std::min(s.left, x0);
  s.right = std::max(s.right, x1);
  s.bottom = static_cast<std::int32_t>(y);
  s.sum_x += (static_cast<std::int64_t>(x0) + x1) * n / 2;
  s.sum_y += y * n;
}

// A label for a new region: a freed one where there is one.
std::uint32_t new_label(RegionLabeller &l) {
  if (!l.free_labels.empty()) {
    const std::uint32_t label = l.free_labels.back();
    l.free_labels.pop_back();
    l.parent[label] = label;
    return label;
  }
  const std::uint32_t label = static_cast<std::uint32_t>(l.open.size());
  l.open.emplace_back();
  l.parent.push_back(label);
  l.mark.push_back(0);
  return label;
}

// Labels the runs of `current` against those of `previous`, then closes the
// regions no run of this row continued. The labels of finished regions, and
// of regions joined into others, are freed for later rows, so the tables
// hold no more labels than two rows have runs.
void link_row(RegionLabeller &l) {
  const std::int64_t y = l.rows;
  std::size_t p = 0;  // first run of the row before that may still touch
  for (RegionRun &run : l.current) {
    // Runs of the row before that end left of x0 - 1 touch neither this
    // run nor any later one.
    while (p < l.previous.size() && l.previous[p].x1 < run.x0 - 1) ++p;
    bool joined = false;
    std::uint32_t label = 0;
    for (std::size_t q = p; q < l.previous.size() && l.previous[q].x0 <= run.x1 + 1; ++q) {
      if (l.previous[q].class_id != run.class_id) continue;
      label =
          joined ? unite(l, label, l.previous[q].label) : find_root(l.parent, l.previous[q].label);
      joined = true;
    }
    if (!joined) {
      label = new_label(l);
      RegionStats &s = l.open[label];
      s = RegionStats{};
      s.class_id = run.class_id;
      s.first = y * l.width + run.x0;
      s.left = run.x0;
      s.right = run.x1;
      s.top = static_cast<std::int32_t>(y);
    }
    run.label = label;
    add_run(l.open[label], run.x0, run.x1, y);
  }

  // Each row marks the roots its runs reach; a region of the row before
  // whose root no run reached is finished. A mark is the row's number plus
  // one, so marks never need clearing.
  const std::uint64_t stamp = static_cast<std::uint64_t>(y) + 1;
  for (RegionRun &run : l.current) {
    run.label = find_root(l.parent, run.label);
    l.mark[run.label] = stamp;
  }
  for (const RegionRun &run : l.previous) {
    const std::uint32_t root = find_root(l.parent, run.label);
    if (l.mark[root] == stamp) continue;  // continued, or closed already
    l.mark[root] = stamp;
    const RegionStats &done = l.open[root];
    if (done.pixels >= l.min_pixels) {
      ++l.regions;
      if (done.class_id < l.class_pixels.size()) {
        l.class_pixels[done.class_id] += done.pixels;
        ++l.class_regions[done.class_id];
      }
      if (l.keep == RegionKeep::kKeep) l.finished.push_back(done);
    }
    l.free_labels.push_back(root);
  }
  // A joined label is reached by nothing once every run holds its root.
  for (std::uint32_t label : l.merged) l.free_labels.push_back(label);
  l.merged.clear();
  std::swap(l.previous, l.current);
  l.current.clear();
  ++l.rows;
}

// A pixel's class: any non-zero flag is class 1.
template <typename T>
std::uint32_t class_at(const T *row, std::int32_t x) {
  if constexpr (sizeof(T) == 1)
    return row[x] != 0;
  else
    return row[x];
}

// Bit x of `edges` (64 to a word) is set where pixel x differs in class from
// pixel x - 1, the pixel before the first and the one after the last taken
// as not counted: the runs start and end at these edges. Worked out without
// a branch per pixel, so that rows of noise, with a run every few pixels,
// cost no mispredicted jumps; the runs are then found a set bit at a time.
template <typename T>
void find_edges(const T *row, std::int32_t w, std::vector<std::uint64_t> &edges) {
  const std::size_t words = static_cast<std::size_t>(w) / 64 + 1;  // bits 0 .. w
  edges.assign(words, 0);
  std::uint32_t before = 0;
  std::int32_t x = 0;
  for (std::size_t k = 0; x < w; ++k) {
    std::uint64_t m = 0;
    const int n = static_cast<int>(std::min<std::int32_t>(64, w - x));
    for (int i = 0; i < n; ++i) {
      const std::uint32_t c = class_at(row, x + i);
      m |= static_cast<std::uint64_t>(c != before) << i;
      before = c;
    }
    edges[k] = m;
    x += n;
  }
  // The edge after the last pixel, when the row ends in a run.
  if (before != 0) edges[static_cast<std::size_t>(w) / 64] |= std::uint64_t{1} << (w % 64);
}

template <typename T>
bool add_row(RegionLabeller &l, const T *row) {
  if (l.closed) return false;
  if (l.rows >= l.max_rows) {
    l.overflowed = true;
    return false;
  }
  l.current.clear();
  const std::int32_t w = l.width;
  if (w > 0) {
    find_edges(row, w, l.edges);
    std::int32_t start = 0;
    std::uint32_t c = 0;  // the class from `start` to the next edge
    for (std::size_t k = 0; k < l.edges.size(); ++k) {
      for (std::uint64_t m = l.edges[k]; m != 0; m &= m - 1) {
        const std::int32_t at = static_cast<std::int32_t>(64 * k) + __builtin_ctzll(m);
        if (c != 0) {
          RegionRun run;
          run.x0 = start;
          run.x1 = at - 1;
          run.class_id = c;
          l.current.push_back(run);
        }
        start = at;
        c = at < w ? class_at(row, at) : 0;
      }
    }
  }
  link_row(l);
  return true;
}

}  // namespace

double region_centre_x(const RegionStats &r) {
  if (r.pixels <= 0) return 0;
  return (static_cast<double>(r.sum_x) + 0.5 * static_cast<double>(r.pixels)) /
         static_cast<double>(r.pixels);
}

double region_centre_y(const RegionStats &r) {
  if (r.pixels <= 0) return 0;
  return (static_cast<double>(r.sum_y) + 0.5 * static_cast<double>(r.pixels)) /
         static_cast<double>(r.pixels);
}

std::int64_t region_labeller_row_limit(std::int32_t width) {
  if (width <= 0) return std::numeric_limits<std::int64_t>::max();
  const std::int64_t w = width;
  // sum_x stays below width^2 * rows / 2, sum_y below width * rows^2 / 2.
  const std::int64_t by_x = kSumLimit / (w * w);
  std::int64_t by_y = static_cast<std::int64_t>(std::sqrt(static_cast<double>(kSumLimit / w)));
  while (by_y > 0 && by_y > kSumLimit / w / by_y) --by_y;
  return std::min(by_x, by_y);
}

void region_labeller_start(RegionLabeller &l, std::int32_t width, RegionKeep keep,
                           std::int64_t min_pixels, std::uint32_t classes) {
  l = RegionLabeller{};
  l.width = std::max<std::int32_t>(width, 0);
  l.keep = keep;
  l.min_pixels = std::max<std::int64_t>(min_pixels, 1);
  l.class_pixels.assign(std::size_t{classes} + 1, 0);
  l.class_regions.assign(std::size_t{classes} + 1, 0);
  l.max_rows = region_labeller_row_limit(l.width);
}

bool region_labeller_add_classes(RegionLabeller &l, const std::uint32_t *classes) {
  return add_row(l, classes);
}

bool region_labeller_add_flags(RegionLabeller &l, const std::uint8_t *flags) {
  return add_row(l, flags);
}

void region_labeller_finish(RegionLabeller &l) {
  if (l.closed) return;
  // An empty row after the last closes every region still open.
  l.current.clear();
  link_row(l);
  --l.rows;  // the closing row is not part of the image
  l.closed = true;
  l.previous.clear();
  std::sort(l.finished.begin(), l.finished.end(),
            [](const RegionStats &a, const RegionStats &b) { return a.first < b.first; });
}

namespace {

// 8-bit RGB and RGBA: each pixel read as one 32-bit word with the byte after
// its colour masked off, as the single-colour count does; the last RGB pixel
// has no byte after it in the row and is read bytewise.
template <int Bpp>
void classify_rgb8(const std::uint8_t *pixels, int width, const std::uint8_t *colours,
                   int n_colours, std::uint32_t *classes) {
  std::uint32_t keep, targets[64];
  const std::uint8_t keep_bytes[4] = {0xff, 0xff, 0xff, 0};
  std::memcpy(&keep, keep_bytes, 4);
  for (int k = 0; k < n_colours; ++k) {
    const std::uint8_t t[4] = {colours[3 * k], colours[3 * k + 1], colours[3 * k + 2], 0};
    std::memcpy(&targets[k], t, 4);
  }
  const int words = Bpp == 4 ? width : width - 1;
  for (int j = 0; j < words; ++j) {
    std::uint32_t v;
    std::memcpy(&v, pixels + static_cast<std::ptrdiff_t>(Bpp) * j, 4);
    v &= keep;
    std::uint32_t c = 0;
    for (int k = n_colours - 1; k >= 0; --k)
      c = v == targets[k] ? static_cast<std::uint32_t>(k + 1) : c;
    classes[j] = c;
  }
  if (Bpp == 3 && width > 0) {
    const int j = width - 1;
    std::uint8_t last[4] = {pixels[3 * j], pixels[3 * j + 1], pixels[3 * j + 2], 0};
    std::uint32_t v;
    std::memcpy(&v, last, 4);
    std::uint32_t c = 0;
    for (int k = n_colours - 1; k >= 0; --k)
      c = v == targets[k] ? static_cast<std::uint32_t>(k + 1) : c;
    classes[j] = c;
  }
}

}  // namespace

void classify_row_colours(const std::uint8_t *pixels, int width, int pixel_bytes, int colour_bytes,
                          const std::uint8_t *colours, int n_colours, std::uint32_t *classes,
                          std::int64_t *counts) {
  if (width <= 0 || n_colours <= 0) {
    if (classes != nullptr) std::fill(classes, classes + std::max(width, 0), 0u);
    return;
  }
  // In pieces of a stack buffer's size where the caller wants no classes,
  // or one colour's hits have to be widened into classes.
  constexpr int kPiece = 512;
  if (n_colours == 1) {
    const PixelLayout layout{pixel_bytes, colour_bytes, std::nullopt};
    if (classes == nullptr) {
      const std::int64_t n = count_row_matches(pixels, nullptr, width, layout, colours);
      if (counts != nullptr) counts[0] += n;
      return;
    }
    std::uint8_t hits[kPiece];
    for (int x = 0; x < width; x += kPiece) {
      const int n = std::min(kPiece, width - x);
      const std::int64_t found = count_row_matches(
          pixels + static_cast<std::ptrdiff_t>(pixel_bytes) * x, nullptr, n, layout, colours, hits);
      if (counts != nullptr) counts[0] += found;
      std::copy(hits, hits + n, classes + x);
    }
    return;
  }
  if (classes == nullptr) {
    std::uint32_t piece[kPiece];
    for (int x = 0; x < width; x += kPiece)
      classify_row_colours(pixels + static_cast<std::ptrdiff_t>(pixel_bytes) * x,
                           std::min(kPiece, width - x), pixel_bytes, colour_bytes, colours,
                           n_colours, piece, counts);
    return;
  }
  if (colour_bytes == 3 && (pixel_bytes == 3 || pixel_bytes == 4) && n_colours <= 64) {
    if (pixel_bytes == 3)
      classify_rgb8<3>(pixels, width, colours, n_colours, classes);
    else
      classify_rgb8<4>(pixels, width, colours, n_colours, classes);
  } else {
    const std::size_t cb = static_cast<std::size_t>(colour_bytes > 0 ? colour_bytes : 0);
    for (int j = 0; j < width; ++j) {
      const std::uint8_t *p = pixels + static_cast<std::ptrdiff_t>(pixel_bytes) * j;
      std::uint32_t c = 0;
      for (int k = 0; k < n_colours && c == 0 && cb > 0 && pixel_bytes >= colour_bytes; ++k)
        if (std::memcmp(p, colours + cb * static_cast<std::size_t>(k), cb) == 0)
          c = static_cast<std::uint32_t>(k + 1);
      classes[j] = c;
    }
  }
  if (counts != nullptr)
    for (int j = 0; j < width; ++j)
      if (classes[j] != 0) ++counts[classes[j] - 1];
}
