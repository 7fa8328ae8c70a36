// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of what the Metrivex dialog does after an edit of the tolerance
// or the smallest region on a 4096x4096 layer: the recount from the keys
// its last count kept (difference_map_count), beside a pass that only reads
// the same keys (the floor); and the first count's own cost of the keys,
// on top of the exact match, for 8-bit RGBA rows (count_row_matches and
// key_memo8, as the adapters do). The layer is a made-up scan: paper, five
// shapes of a legend colour, every channel of every pixel moved by up to
// 12 at random (hundreds of thousands of colours, as a scan has).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "area_measure/core/area_core.h"
#include "area_measure/core/difference_map.h"

namespace {

constexpr int kSize = 4096;
const std::uint8_t kLegend[3] = {200, 40, 90};

const std::vector<std::uint8_t> &scan() {
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(kSize) * kSize * 4);
    std::mt19937 rng(2027);
    std::uniform_int_distribution<int> jitter(-12, 12);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Five discs of the legend colour on paper.
        bool inside = false;
        for (int k = 0; k < 5; ++k) {
          const int cx = 600 + 700 * k, cy = 800 + 550 * k, r = 250 + 40 * k;
          inside = inside || (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
        }
        const std::uint8_t paper[3] = {235, 228, 210};
        const std::uint8_t *base = inside ? kLegend : paper;
        std::uint8_t *q = &p[(static_cast<std::size_t>(y) * kSize + x) * 4];
        for (int c = 0; c < 3; ++c)
          q[c] = static_cast<std::uint8_t>(std::clamp(base[c] + jitter(rng), 0, 255));
        q[3] = 255;
      }
    return p;
  }();
  return pixels;
}

// The keys of the scan, as the dialog's first count leaves them.
void keys_of_scan(DifferenceMap &map) {
  difference_map_start(map, kSize, kSize);
  KeyMemo8 memo;
  key_memo8_start(memo, kLegend);
  std::vector<std::uint8_t> hits(kSize);
  const std::vector<std::uint8_t> &p = scan();
  for (int y = 0; y < kSize; ++y) {
    const std::uint8_t *row = &p[static_cast<std::size_t>(y) * kSize * 4];
    count_row_matches(row, nullptr, kSize, {4, 3, {}}, kLegend, hits.data());
    std::uint16_t *keys = &map.keys[static_cast<std::size_t>(y) * kSize];
    for (int x = 0; x < kSize; ++x) keys[x] = hits[x] ? kKeyExact : key_memo8(memo, row + 4 * x);
  }
}

const DifferenceMap &scan_keys() {
  static const DifferenceMap map = [] {
    DifferenceMap m;
    keys_of_scan(m);
    return m;
  }();
  return map;
}

// The recount after an edit: tolerance in tenths, smallest region.
void BM_Recount(benchmark::State &state) {
  const DifferenceMap &map = scan_keys();
  const double tolerance = state.range(0) / 10.0;
  const auto min_region = static_cast<std::int32_t>(state.range(1));
  MapCount c;
  for (auto _ : state) {
    c = difference_map_count(map, tolerance, min_region);
    benchmark::DoNotOptimize(c);
  }
  state.counters["pixels"] = static_cast<double>(c.pixels);
  state.counters["regions"] = static_cast<double>(c.regions);
}
BENCHMARK(BM_Recount)
    ->Args({0, 1})
    ->Args({50, 1})
    ->Args({100, 1})
    ->Args({100, 20})
    ->Args({300, 1})
    ->Unit(benchmark::kMillisecond);

// The floor: every key read once, and a flag row written, with no labelling.
void BM_ReadKeys(benchmark::State &state) {
  const DifferenceMap &map = scan_keys();
  std::vector<std::uint8_t> flags(kSize);
  for (auto _ : state) {
    std::int64_t n = 0;
    for (int y = 0; y < kSize; ++y) {
      const std::uint16_t *row = &map.keys[static_cast<std::size_t>(y) * kSize];
      for (int x = 0; x < kSize; ++x) n += flags[x] = row[x] <= 6000;
      benchmark::DoNotOptimize(flags.data());
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReadKeys)->Unit(benchmark::kMillisecond);

// The first count's work on the pixels: the exact match alone, and with
// every other pixel's key (a fresh memo each time, as each count starts).
void BM_ExactMatch(benchmark::State &state) {
  const std::vector<std::uint8_t> &p = scan();
  std::vector<std::uint8_t> hits(kSize);
  for (auto _ : state)
    for (int y = 0; y < kSize; ++y)
      benchmark::DoNotOptimize(count_row_matches(&p[static_cast<std::size_t>(y) * kSize * 4],
                                                 nullptr, kSize, {4, 3, {}}, kLegend, hits.data()));
}
BENCHMARK(BM_ExactMatch)->Unit(benchmark::kMillisecond);

void BM_ExactMatchAndKeys(benchmark::State &state) {
  scan();
  DifferenceMap map;
  for (auto _ : state) {
    keys_of_scan(map);
    benchmark::DoNotOptimize(map.keys.data());
  }
}
BENCHMARK(BM_ExactMatchAndKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
