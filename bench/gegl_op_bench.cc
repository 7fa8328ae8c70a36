// SPDX-License-Identifier: GPL-3.0-or-later
// Google Benchmark of the GEGL operation's pixel work, blenvex_op_process,
// one GEGL tile-sized rectangle (128x64) at a time, as GEGL hands them out,
// against a copy with the same transfers: the rectangle and its one-pixel
// ring read from the input buffer with the edges repeated, then the
// rectangle written to the output buffer, with no rule in between. Inputs:
// a 1024x1024 buffer of pixel art (a checkerboard of 24-pixel squares
// rotated by 23 degrees) or two-colour noise, in R'G'B'A u8 and RGBA float;
// the rectangles cycle over the whole buffer, so each call reads tiles the
// one before did not. And a whole 4096x4096 R'G'B'A u8 layer of the art,
// tile by tile, with the edges repeated (the default) and wrapped round
// (edges=wrap: GEGL's loop abyss), whose times the wrap must keep within
// 1.05 times the default's.
#include <benchmark/benchmark.h>
#include <gegl.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "edge_smooth/core/pixel_rule.h"
#include "edge_smooth/gegl/blenvex_op.h"

namespace {

constexpr int kSize = 1024, kTileW = 128, kTileH = 64;

struct World {
  World() {
    g_setenv("GEGL_PATH", "/nonexistent", TRUE);
    gegl_init(nullptr, nullptr);
  }
};

// The picture in R'G'B'A u8, converted by babl to `format`.
GeglBuffer *make_input(bool noise, const Babl *format, int size = kSize) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
  const std::uint8_t light[4] = {230, 200, 150, 255}, dark[4] = {20, 40, 90, 255};
  std::mt19937 rng(1234);
  const double turn = 23.0 * 3.14159265358979 / 180.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool on;
      if (noise) {
        on = rng() & 1;
      } else {
        const double u = x * std::cos(turn) + y * std::sin(turn);
        const double v = -x * std::sin(turn) + y * std::cos(turn);
        on = (static_cast<int>(std::floor(u / 24)) + static_cast<int>(std::floor(v / 24))) & 1;
      }
      std::uint8_t *p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
      for (int j = 0; j < 4; ++j) p[j] = on ? light[j] : dark[j];
    }
  const GeglRectangle all = {0, 0, size, size};
  GeglBuffer *buffer = gegl_buffer_new(&all, format);
  gegl_buffer_set(buffer, &all, 0, babl_format("R'G'B'A u8"), px.data(), GEGL_AUTO_ROWSTRIDE);
  return buffer;
}

GeglRectangle tile(std::int64_t k) {
  const int across = kSize / kTileW, down = kSize / kTileH;
  const int n = static_cast<int>(k % (across * down));
  return {(n % across) * kTileW, (n / across) * kTileH, kTileW, kTileH};
}

void run(benchmark::State &state, const char *format_name, bool noise, bool rule) {
  static World world;
  const Babl *format = babl_format(format_name);
  GeglBuffer *in = make_input(noise, format);
  const GeglRectangle all = {0, 0, kSize, kSize};
  GeglBuffer *out = gegl_buffer_new(&all, format);
  const int bpp = babl_format_get_bytes_per_pixel(format);
  std::int64_t k = 0;
  for (auto _ : state) {
    const GeglRectangle roi = tile(k++);
    if (rule) {
      benchmark::DoNotOptimize(blenvex_op_process(in, out, &roi, 0, format, GEGL_ABYSS_CLAMP));
    } else {
      // The null operation: the same read and write, in one strip.
      std::vector<std::uint8_t> src(padded_row_bytes(roi.width, bpp) * (roi.height + 2));
      const GeglRectangle ring = {roi.x - 1, roi.y - 1, roi.width + 2, roi.height + 2};
      const int stride = static_cast<int>(padded_row_bytes(roi.width, bpp));
      gegl_buffer_get(in, &ring, 1.0, format, src.data(), stride, GEGL_ABYSS_CLAMP);
      gegl_buffer_set(out, &roi, 0, format, src.data() + stride + bpp, stride);
    }
  }
  state.counters["time_per_px"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTileW * kTileH,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  g_object_unref(in);
  g_object_unref(out);
}

void op_u8_art(benchmark::State &s) { run(s, "R'G'B'A u8", false, true); }
void copy_u8_art(benchmark::State &s) { run(s, "R'G'B'A u8", false, false); }
void op_u8_noise(benchmark::State &s) { run(s, "R'G'B'A u8", true, true); }
void copy_u8_noise(benchmark::State &s) { run(s, "R'G'B'A u8", true, false); }
void op_float_art(benchmark::State &s) { run(s, "RGBA float", false, true); }
void copy_float_art(benchmark::State &s) { run(s, "RGBA float", false, false); }
void op_float_noise(benchmark::State &s) { run(s, "RGBA float", true, true); }
void copy_float_noise(benchmark::State &s) { run(s, "RGBA float", true, false); }

// The whole layer per iteration, in GEGL's tiles, as GEGL renders it.
void run_layer(benchmark::State &state, GeglAbyssPolicy abyss) {
  static World world;
  constexpr int kLayer = 4096;
  const Babl *format = babl_format("R'G'B'A u8");
  GeglBuffer *in = make_input(false, format, kLayer);
  const GeglRectangle all = {0, 0, kLayer, kLayer};
  GeglBuffer *out = gegl_buffer_new(&all, format);
  for (auto _ : state)
    for (int y = 0; y < kLayer; y += kTileH)
      for (int x = 0; x < kLayer; x += kTileW) {
        const GeglRectangle roi = {x, y, kTileW, kTileH};
        benchmark::DoNotOptimize(blenvex_op_process(in, out, &roi, 0, format, abyss));
      }
  state.counters["time_per_px"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kLayer * kLayer,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  g_object_unref(in);
  g_object_unref(out);
}

void layer_4096_repeat(benchmark::State &s) { run_layer(s, GEGL_ABYSS_CLAMP); }
void layer_4096_wrap(benchmark::State &s) { run_layer(s, GEGL_ABYSS_LOOP); }

}  // namespace

BENCHMARK(layer_4096_repeat)->Unit(benchmark::kMillisecond);
BENCHMARK(layer_4096_wrap)->Unit(benchmark::kMillisecond);
BENCHMARK(op_u8_art);
BENCHMARK(copy_u8_art);
BENCHMARK(op_u8_noise);
BENCHMARK(copy_u8_noise);
BENCHMARK(op_float_art);
BENCHMARK(copy_float_art);
BENCHMARK(op_float_noise);
BENCHMARK(copy_float_noise);
BENCHMARK_MAIN();
