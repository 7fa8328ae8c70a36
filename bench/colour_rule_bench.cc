// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of metrivex's colour tolerance: rows 4096 pixels wide of a
// scan-like picture (five legend colours and paper, each pixel moved by
// noise of a few levels, a new draw per row: hundreds of thousands of
// distinct colours over the picture), classified against the five colours
// at tolerance 10, as 8-bit RGB (the table of 24-bit colours, filled as
// colours turn up, then met again), 16-bit and float (the cache of recent
// colours, mostly missing on noise); beside the exact match of the same
// 8-bit rows against five colours and one as the floor. The counter
// "time_per_px" is the time per pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "area_measure/core/colour_rule.h"
#include "area_measure/core/regions.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kRows = 256;  // cycled through

const std::uint8_t kLegend[15] = {255, 0, 0, 0, 0, 255, 0, 160, 0, 255, 215, 0, 139, 69, 19};

// RGB rows: runs of a legend colour or paper, every sample moved by noise.
std::vector<std::uint8_t> scan_rows(int noise) {
  std::mt19937 rng(18);
  std::uniform_int_distribution<int> pick(0, 9), run(5, 200), d(-noise, noise);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kRows) * kWidth * 3);
  for (int y = 0; y < kRows; ++y) {
    int x = 0;
    while (x < kWidth) {
      const int k = pick(rng), n = std::min(kWidth - x, run(rng));
      const std::uint8_t paper[3] = {248, 246, 240};
      const std::uint8_t *c = k < 5 ? kLegend + 3 * k : paper;
      for (int i = 0; i < n; ++i, ++x)
        for (int ch = 0; ch < 3; ++ch)
          rows[(static_cast<std::size_t>(y) * kWidth + x) * 3 + ch] =
              static_cast<std::uint8_t>(std::clamp(c[ch] + d(rng), 0, 255));
    }
  }
  return rows;
}

void set_rate(benchmark::State &state) {
  state.counters["time_per_px"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The exact match against the first `colours` of the legend (one colour
// goes through the row matcher).
void BM_Exact8(benchmark::State &state) {
  const std::vector<std::uint8_t> rows = scan_rows(6);
  const int colours = static_cast<int>(state.range(0));
  std::vector<std::uint32_t> classes(kWidth);
  std::vector<std::int64_t> counts(5, 0);
  int y = 0;
  for (auto _ : state) {
    classify_row_colours(rows.data() + static_cast<std::size_t>(y) * kWidth * 3, kWidth, 3, 3,
                         kLegend, colours, classes.data(), counts.data());
    benchmark::DoNotOptimize(classes.data());
    y = (y + 1) % kRows;
  }
  set_rate(state);
}
BENCHMARK(BM_Exact8)->Arg(5)->Arg(1);

void BM_Tolerance8(benchmark::State &state) {
  const std::vector<std::uint8_t> rows = scan_rows(static_cast<int>(state.range(0)));
  ColourRule rule;
  colour_rule_start8(rule, kLegend, 5, 10);
  std::vector<std::uint32_t> classes(kWidth);
  std::vector<std::int64_t> counts(5, 0);
  int y = 0;
  for (auto _ : state) {
    colour_rule_classify_row8(rule, rows.data() + static_cast<std::size_t>(y) * kWidth * 3, nullptr,
                              kWidth, 3, 3, classes.data(), counts.data());
    benchmark::DoNotOptimize(classes.data());
    y = (y + 1) % kRows;
  }
  set_rate(state);
}
BENCHMARK(BM_Tolerance8)->Arg(6)->Arg(20);

// The first pass over a picture: every row with a fresh rule, so that each
// distinct colour of the row is worked out.
void BM_Tolerance8Fresh(benchmark::State &state) {
  const std::vector<std::uint8_t> rows = scan_rows(6);
  std::vector<std::uint32_t> classes(kWidth);
  int y = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ColourRule rule;
    colour_rule_start8(rule, kLegend, 5, 10);
    state.ResumeTiming();
    colour_rule_classify_row8(rule, rows.data() + static_cast<std::size_t>(y) * kWidth * 3, nullptr,
                              kWidth, 3, 3, classes.data(), nullptr);
    benchmark::DoNotOptimize(classes.data());
    y = (y + 1) % kRows;
  }
  set_rate(state);
}
BENCHMARK(BM_Tolerance8Fresh);

// The 8-bit rows as 16-bit samples (v * 257) or floats (v / 255), each
// moved by less than one 8-bit step.
std::vector<std::uint16_t> deeper_rows(const std::vector<std::uint8_t> &rows8, std::uint16_t) {
  std::mt19937 rng(16);
  std::uniform_int_distribution<int> low(0, 256);
  std::vector<std::uint16_t> rows(rows8.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = static_cast<std::uint16_t>(std::min(65535, rows8[i] * 257 + low(rng)));
  return rows;
}
std::vector<float> deeper_rows(const std::vector<std::uint8_t> &rows8, float) {
  std::mt19937 rng(32);
  std::uniform_real_distribution<float> low(0, 1.0f / 255);
  std::vector<float> rows(rows8.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = rows8[i] / 255.0f + low(rng);
  return rows;
}

void classify_deeper(ColourRule &rule, const std::uint16_t *row, std::uint32_t *classes) {
  colour_rule_classify_row16(rule, row, nullptr, kWidth, 3, 3, classes, nullptr);
}
void classify_deeper(ColourRule &rule, const float *row, std::uint32_t *classes) {
  colour_rule_classify_row_float(rule, row, nullptr, kWidth, 3, 3, classes, nullptr);
}

template <typename Sample>
void BM_ToleranceDeep(benchmark::State &state) {
  const std::vector<Sample> rows = deeper_rows(scan_rows(6), Sample{});
  ColourRule rule;
  colour_rule_start8(rule, kLegend, 5, 10);
  std::vector<std::uint32_t> classes(kWidth);
  int y = 0;
  for (auto _ : state) {
    classify_deeper(rule, rows.data() + static_cast<std::size_t>(y) * kWidth * 3, classes.data());
    benchmark::DoNotOptimize(classes.data());
    y = (y + 1) % kRows;
  }
  set_rate(state);
}
BENCHMARK_TEMPLATE(BM_ToleranceDeep, std::uint16_t);
BENCHMARK_TEMPLATE(BM_ToleranceDeep, float);

}  // namespace

BENCHMARK_MAIN();
