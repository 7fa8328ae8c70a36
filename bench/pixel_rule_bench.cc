// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of blenvex's pixel rule: the row function over whole rows 4096
// pixels wide, for every pixel layout, on flat rows, pixel art (a rotated
// checkerboard: blocks with staircase edges) and two-colour noise (the worst
// case), beside a memcpy of the same rows as the floor; and the rule in
// deeper channel types (RGBA 16-bit and float) on the same pictures. The
// counter "time_per_px" is the time per pixel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "edge_smooth/core/pixel_rule.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kRows = 64;  // cycled through, so each call sees new rows

enum Input { kFlat, kPixelArt, kNoise };

// Light and dark pixels of the layout; opaque where there is alpha.
void colours(int bpp, bool alpha, std::uint8_t light[4], std::uint8_t dark[4]) {
  const std::uint8_t l[4] = {230, 200, 150, 255}, d[4] = {20, 40, 90, 255};
  for (int j = 0; j < bpp; ++j) {
    light[j] = l[j];
    dark[j] = d[j];
  }
  if (alpha) light[bpp - 1] = dark[bpp - 1] = 255;
}

// kRows padded rows (edge pixels repeated into the pads) of one input.
std::vector<std::vector<std::uint8_t>> make_rows(Input input, int bpp, bool alpha) {
  std::uint8_t light[4], dark[4];
  colours(bpp, alpha, light, dark);
  std::mt19937 rng(1234);
  std::bernoulli_distribution coin(0.5);
  // Checkerboard of 24-pixel squares rotated by 23 degrees, sampled at the
  // nearest pixel: every edge is a staircase.
  const double turn = 23.0 * 3.14159265358979 / 180.0;
  const double c = std::cos(turn), s = std::sin(turn);
  std::vector<std::vector<std::uint8_t>> rows(kRows);
  for (int y = 0; y < kRows; ++y) {
    std::vector<std::uint8_t> &row = rows[y];
    row.assign(padded_row_bytes(kWidth, bpp), 0);
    for (int x = 0; x < kWidth; ++x) {
      bool is_light = true;
      if (input == kPixelArt) {
        const double u = x * c + (y + 1000) * s, v = -x * s + (y + 1000) * c;
        is_light =
            ((static_cast<long>(std::floor(u / 24)) + static_cast<long>(std::floor(v / 24))) & 1) !=
            0;
      } else if (input == kNoise) {
        is_light = coin(rng);
      }
      std::memcpy(row.data() + (x + 1) * bpp, is_light ? light : dark, bpp);
    }
    std::memcpy(row.data(), row.data() + bpp, bpp);
    std::memcpy(row.data() + (kWidth + 1) * bpp, row.data() + kWidth * bpp, bpp);
  }
  return rows;
}

void set_counters(benchmark::State &state) {
  // Pixels per second, inverted: the time per pixel, printed with its unit
  // (e.g. "812.3ps", "1.85ns").
  state.counters["time_per_px"] = benchmark::Counter(
      kWidth, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kWidth);
}

// Times `row` over the prepared rows of `bpp` bytes a pixel, a new window of
// three rows on every call.
void time_rows(benchmark::State &state, const std::vector<std::vector<std::uint8_t>> &rows, int bpp,
               SmoothRowFn row) {
  std::vector<std::uint8_t> out(padded_row_bytes(kWidth, bpp));
  int y = 0;
  for (auto _ : state) {
    row(rows[y].data(), rows[(y + 1) % kRows].data(), rows[(y + 2) % kRows].data(), 0, kWidth,
        out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    y = (y + 1) % kRows;
  }
  set_counters(state);
}

void BM_SmoothRow(benchmark::State &state, Input input, int bpp, bool alpha) {
  time_rows(state, make_rows(input, bpp, alpha), bpp, select_smooth_row(bpp, alpha));
}

void BM_Memcpy(benchmark::State &state, int bpp) {
  const auto rows = make_rows(kNoise, bpp, false);
  std::vector<std::uint8_t> out(padded_row_bytes(kWidth, bpp));
  int y = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), rows[y].data() + bpp, static_cast<std::size_t>(kWidth) * bpp);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    y = (y + 1) % kRows;
  }
  set_counters(state);
}

// The same rows with each 8-bit channel value v widened to the type T
// (v * 257 for 16 bits, v / 255 for float).
template <typename T>
std::vector<std::vector<std::uint8_t>> widen_rows(
    const std::vector<std::vector<std::uint8_t>> &rows8, int channels) {
  std::vector<std::vector<std::uint8_t>> rows;
  for (const auto &r8 : rows8) {
    std::vector<std::uint8_t> r(padded_row_bytes(kWidth, channels * int(sizeof(T))), 0);
    for (int k = 0; k < (kWidth + 2) * channels; ++k) {
      const T v = std::is_floating_point<T>::value ? T(r8[k] / 255.0) : T(r8[k] * 257);
      std::memcpy(r.data() + k * sizeof(T), &v, sizeof(T));
    }
    rows.push_back(r);
  }
  return rows;
}

template <typename T>
void BM_SmoothRowDeep(benchmark::State &state, Input input, ChannelType type) {
  time_rows(state, widen_rows<T>(make_rows(input, 4, true), 4), 4 * int(sizeof(T)),
            select_smooth_row_for(type, 4, true));
}

struct LayoutName {
  int bpp;
  bool alpha;
  const char *name;
};
const LayoutName kLayouts[] = {{1, false, "grey"}, {2, true, "grey_alpha"}, {2, false, "bpp2"},
                               {3, false, "rgb"},  {4, true, "rgba"},       {4, false, "bpp4"}};

const struct {
  Input input;
  const char *name;
} kInputs[] = {{kFlat, "flat"}, {kPixelArt, "pixel_art"}, {kNoise, "noise"}};

int register_all() {
  for (const LayoutName &l : kLayouts) {
    for (const auto &in : kInputs)
      benchmark::RegisterBenchmark(
          (std::string("smooth_row/") + l.name + "/" + in.name).c_str(),
          [=](benchmark::State &st) { BM_SmoothRow(st, in.input, l.bpp, l.alpha); });
  }
  for (const auto &in : kInputs) {
    benchmark::RegisterBenchmark((std::string("smooth_row/rgba_u16/") + in.name).c_str(),
                                 [=](benchmark::State &st) {
                                   BM_SmoothRowDeep<std::uint16_t>(st, in.input, ChannelType::kU16);
                                 });
    benchmark::RegisterBenchmark(
        (std::string("smooth_row/rgba_float/") + in.name).c_str(),
        [=](benchmark::State &st) { BM_SmoothRowDeep<float>(st, in.input, ChannelType::kFloat); });
  }
  for (int bpp = 1; bpp <= 4; ++bpp)
    benchmark::RegisterBenchmark((std::string("memcpy/bpp") + std::to_string(bpp)).c_str(),
                                 [=](benchmark::State &st) { BM_Memcpy(st, bpp); });
  return 0;
}

[[maybe_unused]] const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
