// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's GIMP 3 run function and count against the libgimp 3 stand-ins
// (real GEGL buffers and babl formats, real GimpParasite records): what is
// refused before anything is read, the count in every pixel format and
// selection format, on moved and smaller layers and across strips, the
// area returned, and the settings kept in the global parasite by each run
// mode. The dialog is a stand-in that hands the test the run's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "area_measure/gimp3/metrivex.h"
#include "tests/support/fake_gimp3.h"
#include "tests/support/fake_gimp3_area.h"
#include "tests/support/flood_fill.h"

namespace {

// The counted colour, as GIMP 3 keeps a colour picked or typed in: R'G'B'A
// doubles. 0.501 and 0.502 of red are the same in 8 bits, not above.
const double kForeground[4] = {0.501, 0.2, 0.3, 1.0};
const double kCloseColour[4] = {0.502, 0.2, 0.3, 1.0};
const double kOtherColour[4] = {0.07, 0.39, 0.9, 1.0};

// A colour's bytes in `format`, as gegl_color_get_pixel gives them.
std::vector<std::uint8_t> colour_in(const Babl *format, const double rgba[4]) {
  GeglColor *c = gegl_color_new(nullptr);
  gegl_color_set_pixel(c, babl_format("R'G'B'A double"), rgba);
  std::vector<std::uint8_t> bytes(babl_format_get_bytes_per_pixel(format));
  gegl_color_get_pixel(c, format, bytes.data());
  g_object_unref(c);
  return bytes;
}

void put(std::vector<std::uint8_t> &pixels, const fake3::Drawable &d, int x, int y,
         const std::vector<std::uint8_t> &bytes) {
  std::memcpy(&pixels[(static_cast<std::size_t>(y) * d.width + x) * bytes.size()], bytes.data(),
              bytes.size());
}

fake3area::Result run(GimpRunMode mode, fake3::Image &image, const std::vector<gint32> &ids,
                      int dpi = 300, int scale = 10000) {
  return fake3area::take(area_run(fake3area::procedure(), mode, fake3::image_handle(image.id),
                                  fake3::drawable_list(ids), fake3area::config(dpi, scale),
                                  nullptr));
}

// The count an interactive run takes, as the dialog is handed it.
std::int64_t count_seen(fake3::Image &image, const fake3::Drawable &d) {
  std::int64_t seen = -1;
  fake3area::on_dialog = [&](RunState *state) { seen = state->count; };
  const fake3area::Result r = run(GIMP_RUN_INTERACTIVE, image, {d.id});
  EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
  fake3area::on_dialog = nullptr;
  return seen;
}

// The selection kept in another grey format (GIMP 3 keeps it in the image's
// precision), with `values` (image-sized, row-major) written as floats.
void set_selection(fake3::Image &image, const char *format, const std::vector<float> &values) {
  fake3::Drawable &sel = fake3::state().drawables.at(image.selection_id);
  g_object_unref(sel.pixels);
  sel.format = babl_format(format);
  const GeglRectangle r = {0, 0, image.width, image.height};
  sel.pixels = gegl_buffer_new(&r, sel.format);
  gegl_buffer_set(sel.pixels, &r, 0, babl_format("Y float"), values.data(), GEGL_AUTO_ROWSTRIDE);
}

class Area3 : public ::testing::Test {
 protected:
  void SetUp() override {
    fake3area::reset();
    fake3area::set_foreground("R'G'B'A double", kForeground);
  }
};

// ---- refusals ---------------------------------------------------------------------

TEST_F(Area3, RefusesWhatItCannotMeasureBeforeReadingAnything) {
  struct Case {
    const char *what;
    std::function<std::vector<gint32>(fake3::Image &)> drawables;
    const char *message_part;
  };
  const Case cases[] = {
      {"no drawable", [](fake3::Image &) { return std::vector<gint32>{}; }, "given 0"},
      {"two drawables",
       [](fake3::Image &i) {
         return std::vector<gint32>{fake3::add_layer(i, 4, 4, "R'G'B' u8").id,
                                    fake3::add_layer(i, 4, 4, "R'G'B' u8").id};
       },
       "one drawable at a time"},
      {"grey layer",
       [](fake3::Image &i) { return std::vector<gint32>{fake3::add_layer(i, 4, 4, "Y' u8").id}; },
       "grey"},
      {"grey and alpha, 16 bits",
       [](fake3::Image &i) { return std::vector<gint32>{fake3::add_layer(i, 4, 4, "Y'A u16").id}; },
       "RGB and RGBA"},
      {"the selection channel", [](fake3::Image &i) { return std::vector<gint32>{i.selection_id}; },
       "channel"},
      {"a layer of another image",
       [](fake3::Image &) {
         fake3::Image &other = fake3::add_image(4, 4);
         return std::vector<gint32>{fake3::add_layer(other, 4, 4, "R'G'B' u8").id};
       },
       "not one of the image's"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fake3area::reset();
    fake3::Image &image = fake3::add_image(4, 4);
    const std::vector<gint32> ids = c.drawables(image);
    for (GimpRunMode mode :
         {GIMP_RUN_NONINTERACTIVE, GIMP_RUN_INTERACTIVE, GIMP_RUN_WITH_LAST_VALS}) {
      const fake3area::Result r = run(mode, image, ids);
      EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
      EXPECT_NE(r.error.find(c.message_part), std::string::npos) << r.error;
    }
    EXPECT_EQ(fake3::count("gimp_drawable_get_buffer"), 0);
    EXPECT_EQ(fake3::count("gimp_attach_parasite"), 0);
    EXPECT_EQ(fake3::count("run_measure_dialog"), 0);
  }
}

// ---- the count ----------------------------------------------------------------------

// Moves every colour channel of a float or double pixel by `by` (either
// sign), as a conversion by another babl path leaves it.
void nudge(std::vector<std::uint8_t> &p, bool is_double, double by, std::mt19937 &rng) {
  for (int c = 0; c < 3; ++c) {
    const double d = rng() % 2 ? by : -by;
    if (is_double) {
      double v;
      std::memcpy(&v, &p[8 * c], 8);
      v += d;
      std::memcpy(&p[8 * c], &v, 8);
    } else {
      float v;
      std::memcpy(&v, &p[4 * c], 4);
      v = static_cast<float>(v + d);
      std::memcpy(&p[4 * c], &v, 4);
    }
  }
}

// In every layout of every precision: pixels of the foreground colour at
// random places and alphas count; pixels one bit away in any colour byte of
// an integer format do not (in a floating one: one bit of a channel's top
// byte, sign and exponent), nor, above 8 bits, pixels of a colour that is
// the same in 8 bits. In float and double, pixels a babl rounding away
// (2.4e-7 in each channel) count.
TEST_F(Area3, CountsTheColourInEveryFormat) {
  const char *formats[] = {"R'G'B' u8",    "R'G'B'A u8", "RGB u8",        "RGBA u16",
                           "R'G'B' u16",   "RGB u32",    "R'G'B'A u32",   "RGBA half",
                           "R'G'B' half",  "RGB float",  "R'G'B'A float", "RGBA double",
                           "R'G'B' double"};
  std::mt19937 rng(4242);
  for (const char *name : formats) {
    SCOPED_TRACE(name);
    fake3area::reset();
    fake3area::set_foreground("R'G'B'A double", kForeground);
    const Babl *format = babl_format(name);
    fake3::Image &image = fake3::add_image(37, 23);
    fake3::Drawable &d = fake3::add_layer(image, 37, 23, name);
    const int bpp = babl_format_get_bytes_per_pixel(format);
    const bool alpha = babl_format_has_alpha(format);
    const int colour_bytes = bpp / babl_format_get_n_components(format) * 3;
    const std::vector<std::uint8_t> fg = colour_in(format, kForeground);
    const std::vector<std::uint8_t> close = colour_in(format, kCloseColour);
    const std::vector<std::uint8_t> other = colour_in(format, kOtherColour);
    const int sample = bpp / babl_format_get_n_components(format);
    const bool eight_bit = sample == 1;
    const Babl *type = babl_format_get_type(format, 0);
    const bool half = type == babl_type("half");
    const bool wide_float = type == babl_type("float") || type == babl_type("double");
    // In 8 bits the close colour is the colour itself; above, it must differ.
    if (!eight_bit) {
      EXPECT_NE(fg, close) << "fixture: the close colour";
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(d.width) * d.height * bpp);
    std::int64_t expected = 0;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        std::vector<std::uint8_t> p = other;
        switch (rng() % 5) {
          case 0:
            p = fg;
            if (alpha)
              for (int k = colour_bytes; k < bpp; ++k) p[k] = static_cast<std::uint8_t>(rng());
            ++expected;
            break;
          case 1:
            p = fg;
            if (half || wide_float)
              p[sample * (rng() % 3) + sample - 1] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            else
              p[rng() % colour_bytes] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
          case 2:
            p = close;
            if (p == fg) ++expected;
            break;
          case 3:
            if (!wide_float) break;
            p = fg;
            nudge(p, sample == 8, 2.4e-7, rng);
            ++expected;
            break;
          default:
            break;
        }
        put(pixels, d, x, y, p);
      }
    fake3::write_pixels(d, pixels);
    EXPECT_EQ(count_seen(image, d), expected);
  }
}

// Selection values of every grey format GIMP 3 keeps a selection in: any
// value but 0 selects the pixel in full, however small.
TEST_F(Area3, AnyNonZeroSelectionValueSelects) {
  const struct {
    const char *format;
    float value;  // one partly selected pixel
    bool selects;
  } cases[] = {
      {"Y u8", 1.0f / 255, true},    {"Y u8", 0.5f, true},
      {"Y u16", 1.0f / 65535, true}, {"Y u32", 1.0f / 4294967295.0f, true},
      {"Y half", 6.0e-8f, true},     {"Y float", 1e-30f, true},
      {"Y double", 1e-30f, true},    {"Y float", -0.0f, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
    fake3area::reset();
    fake3area::set_foreground("R'G'B'A double", kForeground);
    fake3::Image &image = fake3::add_image(16, 8);
    fake3::Drawable &d = fake3::add_layer(image, 16, 8, "R'G'B'A u16");
    std::vector<std::uint8_t> pixels;
    for (int k = 0; k < 16 * 8; ++k) {
      const auto fg = colour_in(d.format, kForeground);
      pixels.insert(pixels.end(), fg.begin(), fg.end());
    }
    fake3::write_pixels(d, pixels);
    // A fully selected 3x2 block and the case's value at (12, 6).
    std::vector<float> sel(16 * 8, 0.0f);
    for (int y = 1; y < 3; ++y)
      for (int x = 2; x < 5; ++x) sel[y * 16 + x] = 1.0f;
    sel[6 * 16 + 12] = c.value;
    set_selection(image, c.format, sel);
    EXPECT_EQ(count_seen(image, d), 6 + (c.selects ? 1 : 0));
  }
}

// A layer smaller than the image and moved, also partly off the canvas:
// the selection counts where it lies on the canvas.
TEST_F(Area3, MovedAndSmallerLayersCountAsSeen) {
  const struct {
    const char *what;
    int ox, oy;          // the layer's offsets
    int sx, sy, sw, sh;  // the selection, image coordinates; sw 0 = none
    std::int64_t expected;
  } cases[] = {
      // 20x10 layer, all fg, at (30, 5) of a 64x32 image.
      {"no selection: the whole layer", 30, 5, 0, 0, 0, 0, 200},
      {"selection over the layer's left part", 30, 5, 0, 0, 35, 32, 50},
      {"selection beside the layer", 30, 5, 0, 0, 30, 32, 0},
      {"moved off the left edge", -15, 5, 0, 0, 3, 32, 30},
      {"selection over a corner", 30, 5, 45, 12, 19, 20, 15},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fake3area::reset();
    fake3area::set_foreground("R'G'B'A double", kForeground);
    fake3::Image &image = fake3::add_image(64, 32);
    fake3::add_layer(image, 64, 32, "R'G'B' u8");  // below, also all fg
    fake3::Drawable &d = fake3::add_layer(image, 20, 10, "R'G'B'A float", c.ox, c.oy);
    std::vector<std::uint8_t> pixels;
    const auto fg = colour_in(d.format, kForeground);
    for (int k = 0; k < 20 * 10; ++k) pixels.insert(pixels.end(), fg.begin(), fg.end());
    fake3::write_pixels(d, pixels);
    if (c.sw > 0) fake3::select_rect(image, c.sx, c.sy, c.sw, c.sh, 128);
    EXPECT_EQ(count_seen(image, d), c.expected);
  }
}

// Strips: a tall layer read in strips of one tile row (GIMP's 128 rows, and
// 256), and a wide one whose strips shrink to a part of a tile row to stay
// within their memory; a pixel of the colour on each side of every strip
// boundary, under a selection that covers them all, selected in full or
// with its middle pixel short of full; counted on the worker thread and
// without it.
TEST_F(Area3, CountsAcrossStripBoundaries) {
  const struct {
    const char *format;
    int width, height, tile_height;
    std::vector<int> rows;  // rows holding one pixel of the colour
  } cases[] = {
      {"R'G'B'A u8", 5, 400, 128, {0, 127, 128, 255, 256, 383, 384, 399}},
      {"R'G'B'A u8", 5, 900, 256, {0, 255, 256, 511, 512, 767, 768, 899}},
      // 40000 RGBA double pixels and their 8-bit selection are 1.32 MB a
      // row: 8 rows a strip (a sixteenth of a tile row) within 16 MiB.
      {"RGBA double", 40000, 32, 128, {0, 7, 8, 15, 16, 23, 24, 31}},
  };
  for (const auto &c : cases)
    for (std::uint8_t middle : {255, 254}) {
      SCOPED_TRACE(std::string(c.format) + ", tiles of " + std::to_string(c.tile_height) +
                   " rows, middle pixel selected " + std::to_string(middle));
      fake3area::reset();
      fake3::state().tile_height = c.tile_height;
      fake3area::set_foreground("R'G'B'A double", kForeground);
      fake3::Image &image = fake3::add_image(c.width, c.height);
      fake3::Drawable &d = fake3::add_layer(image, c.width, c.height, c.format);
      const auto fg = colour_in(d.format, kForeground);
      const auto other = colour_in(d.format, kOtherColour);
      std::vector<std::uint8_t> pixels;
      pixels.reserve(static_cast<std::size_t>(c.width) * c.height * fg.size());
      for (int k = 0; k < c.width * c.height; ++k)
        pixels.insert(pixels.end(), other.begin(), other.end());
      for (int y : c.rows) put(pixels, d, (y * 7) % c.width, y, fg);
      fake3::write_pixels(d, pixels);
      fake3::select_rect(image, 0, 0, c.width, c.height, 255);
      fake3::select_rect(image, c.width / 2, c.height / 2, 1, 1, middle);
      const auto expected = static_cast<std::int64_t>(c.rows.size());
      EXPECT_EQ(count_seen(image, d), expected);
      for (bool worker : {true, false}) {
        SCOPED_TRACE(worker ? "on the worker" : "without the worker");
        EXPECT_EQ(count_matching_pixels(fake3::image_handle(image.id), d.as_drawable(), worker),
                  expected);
      }
    }
}

// A float layer 40 x 900 in tiles of 256 rows (counted on the worker and
// without it), all of the colour, under selections kept in 8 bits and
// deeper: one rectangle selected in full (its bounds rows 3 to 892, four
// strips), holes and partly selected pixels in the middle strips, soft
// edges, a second rectangle, each pixel of the selection read and counted
// in full when anything of it is selected.
TEST_F(Area3, CountsEverySelectedPixelInSelectionsOfAnyDepth) {
  constexpr int kW = 40, kH = 900;
  using Values = std::vector<float>;
  auto rect = [](Values &v, int x, int y, int w, int h, float value) {
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) v[static_cast<std::size_t>(yy) * kW + xx] = value;
  };
  struct Case {
    const char *what;
    const char *format;  // the selection's
    std::function<void(Values &)> select;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"one rectangle, in full", "Y u8", [&](Values &v) { rect(v, 2, 3, 30, 890, 1.0f); },
       30 * 890},
      {"in full, 16 bits", "Y u16", [&](Values &v) { rect(v, 2, 3, 30, 890, 1.0f); }, 30 * 890},
      {"in full, float", "Y float", [&](Values &v) { rect(v, 2, 3, 30, 890, 1.0f); }, 30 * 890},
      {"a hole in the middle", "Y u8",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         rect(v, 20, 500, 1, 1, 0.0f);
       },
       30 * 890 - 1},
      {"a hole in the middle, float", "Y float",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         rect(v, 31, 256, 1, 1, 0.0f);
       },
       30 * 890 - 1},
      {"a notch in one side", "Y u16",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         rect(v, 2, 300, 5, 10, 0.0f);
       },
       30 * 890 - 50},
      {"one pixel partly selected in the middle", "Y u8",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         rect(v, 20, 500, 1, 1, 0.5f);
       },
       30 * 890},
      {"one pixel 254 of 255", "Y u8",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         rect(v, 20, 500, 1, 1, 254.0f / 255);
       },
       30 * 890},
      {"one pixel a float step short of full", "Y float",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         rect(v, 20, 500, 1, 1, std::nextafter(1.0f, 0.0f));
       },
       30 * 890},
      {"a hole in the box's last pixel", "Y float",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         rect(v, 31, 892, 1, 1, 0.0f);
       },
       30 * 890 - 1},
      {"a soft lower edge", "Y u8",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         for (int k = 0; k < 5; ++k) rect(v, 2, 893 + k, 30, 1, (200.0f - 45 * k) / 255);
       },
       30 * 895},
      {"a second rectangle below a gap", "Y u8",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         rect(v, 2, 895, 5, 3, 1.0f);
       },
       30 * 890 + 15},
      {"partly selected in the first strip", "Y u8",
       [&](Values &v) {
         rect(v, 2, 3, 30, 890, 1.0f);
         rect(v, 9, 100, 1, 1, 0.5f);
       },
       30 * 890},
      {"a soft edge all round", "Y u8",
       [&](Values &v) {
         rect(v, 1, 2, 32, 892, 0.25f);
         rect(v, 2, 3, 30, 890, 1.0f);
       },
       32 * 892},
      {"fits in one strip", "Y u8", [&](Values &v) { rect(v, 2, 3, 30, 200, 1.0f); }, 30 * 200},
  };
  for (const Case &c : cases)
    for (bool worker : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (worker ? ", on the worker" : ", without the worker"));
      fake3area::reset();
      fake3::state().tile_height = 256;
      fake3area::set_foreground("R'G'B'A double", kForeground);
      fake3::Image &image = fake3::add_image(kW, kH);
      fake3::Drawable &d = fake3::add_layer(image, kW, kH, "R'G'B'A float");
      std::vector<std::uint8_t> pixels;
      const auto fg = colour_in(d.format, kForeground);
      for (int k = 0; k < kW * kH; ++k) pixels.insert(pixels.end(), fg.begin(), fg.end());
      fake3::write_pixels(d, pixels);
      Values selection(static_cast<std::size_t>(kW) * kH, 0.0f);
      c.select(selection);
      set_selection(image, c.format, selection);
      EXPECT_EQ(count_matching_pixels(fake3::image_handle(image.id), d.as_drawable(), worker),
                c.expected);
    }
}

// ---- results and settings --------------------------------------------------------

// 1,000,000 pixels of the colour (and a column of another).
struct Million {
  fake3::Image *image;
  fake3::Drawable *layer;
};

Million make_million() {
  fake3::Image &image = fake3::add_image(1001, 1000);
  fake3::Drawable &d = fake3::add_layer(image, 1001, 1000, "R'G'B' u8");
  const auto fg = colour_in(d.format, kForeground);
  const auto other = colour_in(d.format, kOtherColour);
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1001; ++x) {
      const auto &p = x == 500 ? other : fg;
      pixels.insert(pixels.end(), p.begin(), p.end());
    }
  fake3::write_pixels(d, pixels);
  return {&image, &d};
}

std::vector<std::uint8_t> record_of(std::uint32_t version, std::int32_t dpi, std::int32_t scale) {
  std::vector<std::uint8_t> r;
  for (std::uint32_t v :
       {version, static_cast<std::uint32_t>(dpi), static_cast<std::uint32_t>(scale)})
    for (int k = 0; k < 4; ++k) r.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  return r;
}

TEST_F(Area3, NonInteractiveReturnsTheAreaAndKeepsItsValues) {
  Million m = make_million();
  const struct {
    int dpi, scale, area;
  } cases[] = {
      {300, 10000, 716844}, {300, 250000, 448}, {300, 1, 7168}, {0, 10000, -1}, {1, 10, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " " + std::to_string(c.scale));
    const fake3area::Result r =
        run(GIMP_RUN_NONINTERACTIVE, *m.image, {m.layer->id}, c.dpi, c.scale);
    EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
    ASSERT_TRUE(r.has_area);
    EXPECT_EQ(r.area, c.area);
    const fake3area::Parasite &p = fake3area::parasites()[kSettingsParasite];
    EXPECT_EQ(p.data, record_of(1, c.dpi, c.scale));
    EXPECT_EQ(p.flags & GIMP_PARASITE_PERSISTENT, static_cast<guint32>(GIMP_PARASITE_PERSISTENT));
  }
}

TEST_F(Area3, LastValuesComeFromTheLastRunOfAnyMode) {
  Million m = make_million();
  auto last_values = [&] {
    const int attached = fake3::count("gimp_attach_parasite");
    const fake3area::Result r = run(GIMP_RUN_WITH_LAST_VALS, *m.image, {m.layer->id}, 77, 77);
    EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(fake3::count("gimp_attach_parasite"), attached) << "a last-values run saved";
    return r.area;
  };
  // Nothing stored: the defaults.
  EXPECT_EQ(last_values(), 716844);
  EXPECT_TRUE(fake3area::parasites().empty());
  // A script's values.
  run(GIMP_RUN_NONINTERACTIVE, *m.image, {m.layer->id}, 300, 1);
  EXPECT_EQ(last_values(), 7168);
  // The dialog opens with them, and what was typed is kept on close.
  fake3area::on_dialog = [](RunState *state) {
    EXPECT_EQ(state->settings.dpi, 300);
    EXPECT_EQ(state->settings.scale, 1);
    state->settings.scale = 250000;
  };
  const fake3area::Result interactive = run(GIMP_RUN_INTERACTIVE, *m.image, {m.layer->id}, 5, 5);
  EXPECT_EQ(interactive.status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(interactive.area, -1);
  EXPECT_EQ(fake3area::parasites()[kSettingsParasite].data, record_of(1, 300, 250000));
  EXPECT_EQ(last_values(), 448);
  // A refused call keeps them.
  fake3::Drawable &grey = fake3::add_layer(*m.image, 4, 4, "Y' u8");
  EXPECT_EQ(run(GIMP_RUN_NONINTERACTIVE, *m.image, {grey.id}, 600, 50).status,
            GIMP_PDB_CALLING_ERROR);
  EXPECT_EQ(last_values(), 448);
}

// Records this plug-in did not write leave the defaults, and stay as they
// are until a run that saves replaces them.
TEST_F(Area3, ForeignRecordsLeaveTheDefaults) {
  Million m = make_million();
  const std::vector<std::vector<std::uint8_t>> foreign = {
      {},
      {1, 2, 3},
      {0x58, 0x02, 0, 0, 0x32, 0, 0, 0},  // 600 and 50 in the 8 bytes 2.10 stores
      record_of(2, 600, 50),
      [] {
        auto r = record_of(1, 600, 50);
        r.push_back(0);
        return r;
      }(),
      [] {
        auto r = record_of(1, 600, 50);
        r.pop_back();
        return r;
      }(),
  };
  for (const auto &data : foreign) {
    SCOPED_TRACE(data.size());
    fake3area::parasites()[kSettingsParasite] = {GIMP_PARASITE_PERSISTENT, data};
    const fake3area::Result r = run(GIMP_RUN_WITH_LAST_VALS, *m.image, {m.layer->id});
    EXPECT_EQ(r.area, 716844);
    EXPECT_EQ(fake3area::parasites()[kSettingsParasite].data, data);
  }
  run(GIMP_RUN_NONINTERACTIVE, *m.image, {m.layer->id}, 600, 50);
  EXPECT_EQ(fake3area::parasites()[kSettingsParasite].data, record_of(1, 600, 50));
}

// What the dialog's Refresh does with the state it is handed: count again
// with the foreground colour and the selection as they are now.
TEST_F(Area3, DialogStateCountsAgainWithTheHostAsItIsNow) {
  fake3::Image &image = fake3::add_image(10, 10);
  fake3::Drawable &d = fake3::add_layer(image, 10, 10, "R'G'B'A half");
  std::vector<std::uint8_t> pixels;
  for (int k = 0; k < 100; ++k) {
    const auto c = colour_in(d.format, k < 30 ? kForeground : kCloseColour);
    pixels.insert(pixels.end(), c.begin(), c.end());
  }
  fake3::write_pixels(d, pixels);
  std::vector<std::int64_t> counts;
  fake3area::on_dialog = [&](RunState *state) {
    counts.push_back(state->count);
    fake3area::set_foreground("R'G'B'A double", kCloseColour);
    counts.push_back(state->count_in_host(state->rule, nullptr, nullptr).pixels);
    fake3::select_rect(image, 0, 9, 10, 1, 1);
    counts.push_back(state->count_in_host(state->rule, nullptr, nullptr).pixels);
  };
  EXPECT_EQ(run(GIMP_RUN_INTERACTIVE, image, {d.id}).status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(counts, (std::vector<std::int64_t>{30, 70, 10}));
}

// ---- the region count ---------------------------------------------------------

// A 150x1200 layer of another colour with five shapes of the counted one,
// in tiles of 256 rows, three of them across the boundary of the first two
// strips (rows 255 and 256), and one into the last strip:
//   bar       x 10..139, y 5..6              260 pixels
//   diagonal  (20 + i, 226 + i), i 0..59     60, joined corner to corner
//   post      x 90, y 200..320               121
//   U         x 100 and x 110, y 240..260, and y 260, x 101..109: 51, its
//             arms meeting only on a row of the second strip
//   stray     (140, 500)                     1
//   tail      x 60, y 1000..1199             200, into the last strip
//                                            (rows 1024..1199)
// 693 pixels in 6 regions.
class Area3Regions : public Area3 {
 protected:
  void SetUp() override {
    Area3::SetUp();
    fake3::state().tile_height = 256;
    make("R'G'B' u8");
  }
  // Paints the shapes on a new image of one layer in `format`.
  void make(const char *format) {
    image = &fake3::add_image(150, 1200);
    layer = &fake3::add_layer(*image, 150, 1200, format);
    fg = colour_in(layer->format, kForeground);
    const auto other = colour_in(layer->format, kOtherColour);
    pixels.clear();
    for (int k = 0; k < 150 * 1200; ++k) pixels.insert(pixels.end(), other.begin(), other.end());
    for (int y = 5; y <= 6; ++y)
      for (int x = 10; x <= 139; ++x) paint(x, y);
    for (int i = 0; i < 60; ++i) paint(20 + i, 226 + i);
    for (int y = 200; y <= 320; ++y) paint(90, y);
    for (int y = 240; y <= 260; ++y) {
      paint(100, y);
      paint(110, y);
    }
    for (int x = 101; x <= 109; ++x) paint(x, 260);
    paint(140, 500);
    for (int y = 1000; y <= 1199; ++y) paint(60, y);
    fake3::write_pixels(*layer, pixels);
  }
  void paint(int x, int y) { put(pixels, *layer, x, y, fg); }
  void paint_now(int x, int y) {
    paint(x, y);
    fake3::write_pixels(*layer, pixels);
  }
  // Pixels and regions as the dialog is handed them by an interactive run.
  std::pair<std::int64_t, std::int64_t> seen_by_dialog() {
    std::pair<std::int64_t, std::int64_t> seen = {-1, -1};
    fake3area::on_dialog = [&](RunState *state) { seen = {state->count, state->regions}; };
    EXPECT_EQ(run(GIMP_RUN_INTERACTIVE, *image, {layer->id}).status, GIMP_PDB_SUCCESS);
    fake3area::on_dialog = nullptr;
    return seen;
  }
  fake3::Image *image = nullptr;
  fake3::Drawable *layer = nullptr;
  std::vector<std::uint8_t> fg, pixels;
};

using PixelsAndRegions = std::pair<std::int64_t, std::int64_t>;

TEST_F(Area3Regions, WholeLayerAndSelections) {
  struct Rect {
    int x, y, w, h;
    std::uint8_t value;
  };
  struct Case {
    const char *what;
    std::vector<Rect> select;  // in this order; none: nothing selected
    PixelsAndRegions expected;
  };
  const Case cases[] = {
      {"nothing selected", {}, {693, 6}},
      {"all selected", {{0, 0, 150, 1200, 255}}, {693, 6}},
      // x 95..149, rows 0..255: the bar's x 95..139 (90) and the U's arms
      // above the second strip (16 each), not yet joined.
      {"the first strip's right part", {{95, 0, 55, 256, 255}}, {90 + 32, 3}},
      {"the same, barely selected", {{95, 0, 55, 256, 1}}, {90 + 32, 3}},
      // Row 256 left out cuts the post and the diagonal in two, and the
      // U's arms off its bottom: four regions more, four pixels fewer.
      {"the second strip's first row left out",
       {{0, 0, 150, 1200, 255}, {0, 256, 150, 1, 0}},
       {689, 10}},
      // Bounds from row 800: strips 800..1023 and 1024..1199, the tail
      // across them.
      {"the tail alone", {{50, 800, 20, 400, 255}}, {200, 1}},
      {"the stray pixel alone", {{140, 500, 1, 1, 255}}, {1, 1}},
      {"none of the colour", {{0, 330, 150, 100, 255}}, {0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fake3::select_rect(*image, 0, 0, 150, 1200, 0);
    for (const Rect &r : c.select) fake3::select_rect(*image, r.x, r.y, r.w, r.h, r.value);
    // Counted on the worker or not: the same figures from one pass.
    EXPECT_EQ(seen_by_dialog(), c.expected);
    for (bool worker : {true, false}) {
      SCOPED_TRACE(worker ? "on the worker" : "without the worker");
      std::int64_t regions = -1;
      EXPECT_EQ(count_matching_pixels(fake3::image_handle(image->id), layer->as_drawable(), worker,
                                      &regions),
                c.expected.first);
      EXPECT_EQ(regions, c.expected.second);
    }
  }
}

// A float layer is counted on the worker thread, which marks the rows the
// labeller takes: the same figures as without it.
TEST_F(Area3Regions, CountedOnTheWorkerToo) {
  make("R'G'B'A float");
  fake3::select_rect(*image, 0, 0, 150, 1200, 255);
  fake3::select_rect(*image, 0, 256, 150, 1, 0);
  for (bool worker : {true, false}) {
    SCOPED_TRACE(worker ? "on the worker" : "without the worker");
    std::int64_t regions = -1;
    EXPECT_EQ(count_matching_pixels(fake3::image_handle(image->id), layer->as_drawable(), worker,
                                    &regions),
              689);
    EXPECT_EQ(regions, 10);
  }
}

TEST_F(Area3Regions, AStrayPixelIsARegionAtOnce) {
  std::vector<PixelsAndRegions> seen;
  fake3area::on_dialog = [&](RunState *state) {
    seen.push_back({state->count, state->regions});
    // Refresh after painting: counted again, regions and all.
    paint_now(30, 400);  // alone
    PixelCount counted = state->count_in_host(state->rule, nullptr, nullptr);
    seen.push_back({counted.pixels, counted.regions});
    paint_now(31, 401);  // touches its corner: no new region
    counted = state->count_in_host(state->rule, nullptr, nullptr);
    seen.push_back({counted.pixels, counted.regions});
  };
  EXPECT_EQ(run(GIMP_RUN_INTERACTIVE, *image, {layer->id}).status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(seen, (std::vector<PixelsAndRegions>{{693, 6}, {694, 7}, {695, 7}}));
}

// ---- the resolution "From image" takes ------------------------------------------

TEST_F(Area3, DpiOfImageAsksGimpForTheImagesResolution) {
  using Outcome = DpiFromImage::Outcome;
  const struct {
    const char *what;
    bool known;
    double across, down;
    Outcome outcome;
    std::int32_t dpi;
  } cases[] = {
      {"whole", true, 600, 600, Outcome::kWhole, 600},
      {"a PNG's 300", true, 299.9994, 299.9994, Outcome::kWhole, 300},
      {"fractional", true, 96.3, 96.3, Outcome::kRounded, 96},
      {"not square", true, 300, 600, Outcome::kDiffers, 0},
      {"GIMP gives none", false, 0, 0, Outcome::kUnusable, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fake3area::reset();
    fake3::Image &image = fake3::add_image(4, 4);
    if (c.known) fake3area::resolutions()[image.id] = {c.across, c.down};
    const DpiFromImage from = dpi_of_image(fake3::image_handle(image.id));
    EXPECT_EQ(from.outcome, c.outcome);
    if (c.outcome == Outcome::kWhole || c.outcome == Outcome::kRounded) {
      EXPECT_EQ(from.dpi, c.dpi);
    }
    ASSERT_EQ(fake3::state().calls.size(), 1u);
    EXPECT_EQ(fake3::state().calls[0].fn, "gimp_image_get_resolution");
    EXPECT_EQ(fake3::state().calls[0].target, image.id);
  }
}

// The dialog's "From image" asks the run's image, not another one open.
TEST_F(Area3, TheDialogsFromImageAsksTheRunsImage) {
  fake3::Image &other = fake3::add_image(4, 4);
  fake3::Image &image = fake3::add_image(4, 4);
  fake3::Drawable &d = fake3::add_layer(image, 4, 4, "R'G'B'A u8");
  fake3area::resolutions()[other.id] = {150, 150};
  fake3area::resolutions()[image.id] = {600, 600};
  DpiFromImage from;
  fake3area::on_dialog = [&](RunState *state) { from = state->image_dpi(); };
  EXPECT_EQ(run(GIMP_RUN_INTERACTIVE, image, {d.id}).status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(from.outcome, DpiFromImage::Outcome::kWhole);
  EXPECT_EQ(from.dpi, 600);
}

}  // namespace

// ---- plug-in-metrivex-area: the count under the tolerance rule -------------------

namespace {

fake3area::RuleResult run_rule(GimpRunMode mode, fake3::Image &image,
                               const std::vector<gint32> &ids, int dpi = 300, int scale = 10000,
                               double tolerance = 0, int min_region = 1) {
  return fake3area::take_rule(area_rule_run(
      fake3area::rule_procedure(), mode, fake3::image_handle(image.id), fake3::drawable_list(ids),
      fake3area::rule_config(dpi, scale, tolerance, min_region), nullptr));
}

// The tolerance record, written out by hand: version 1, the tolerance as an
// IEEE double, the smallest region, little-endian.
std::vector<std::uint8_t> rule_record(double tolerance, std::int32_t min_region) {
  std::vector<std::uint8_t> bytes(16, 0);
  std::uint64_t bits;
  std::memcpy(&bits, &tolerance, 8);
  bytes[0] = 1;
  for (int i = 0; i < 8; ++i) bytes[4 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (int i = 0; i < 4; ++i)
    bytes[12 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(min_region) >> (8 * i));
  return bytes;
}

// Colours by construction: kNearColour differs from the counted colour by
// 0.004 in green (a CIEDE2000 difference far below 5), kOtherColour, a
// blue, by far more than 20 (RuleFixtureColours holds them to that).
const double kNearColour[4] = {0.501, 0.204, 0.3, 1.0};

// A 60x40 layer in `format` of kOtherColour with: A, 10x10 of the colour at
// (2, 2); B, 10x10 of kNearColour at (12, 2), beside A; C, 2x2 of
// kNearColour at (40, 20); D, one pixel of the colour at (50, 30).
fake3::Drawable &rule_layer(fake3::Image &image, const char *format) {
  fake3::Drawable &d = fake3::add_layer(image, 60, 40, format);
  const auto fg = colour_in(d.format, kForeground);
  const auto near = colour_in(d.format, kNearColour);
  const auto other = colour_in(d.format, kOtherColour);
  std::vector<std::uint8_t> pixels;
  for (int k = 0; k < 60 * 40; ++k) pixels.insert(pixels.end(), other.begin(), other.end());
  auto paint = [&](int x0, int y0, int w, int h, const std::vector<std::uint8_t> &c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) put(pixels, d, x, y, c);
  };
  paint(2, 2, 10, 10, fg);
  paint(12, 2, 10, 10, near);
  paint(40, 20, 2, 2, near);
  paint(50, 30, 1, 1, fg);
  fake3::write_pixels(d, pixels);
  return d;
}

const char *const kRuleFormats[] = {"R'G'B'A u8", "R'G'B' u8", "RGB u8",        "R'G'B' u16",
                                    "RGBA u16",   "RGBA half", "R'G'B'A float", "RGB double"};

}  // namespace

// What the fixture's classes stand on.
TEST(RuleFixture, RuleFixtureColours) {
  auto lab = [](const double *c) { return lab_from_srgb(c[0], c[1], c[2]); };
  EXPECT_LT(ciede2000(lab(kForeground), lab(kNearColour)), 5.0);
  EXPECT_GT(ciede2000(lab(kForeground), lab(kOtherColour)), 20.0);
}

// The classes of the fixture are known by construction, in every format:
// A and D are the colour, B and C within 5 of it, the rest beyond 20.
TEST_F(Area3, RuleCountsUnderTheToleranceInEveryFormat) {
  const struct {
    const char *what;
    double tolerance;
    int min_region;
    int select_x2;  // > 0: the selection x 0..select_x2, y 0..40
    int pixels, regions;
  } cases[] = {
      {"exact: A and D", 0, 1, 0, 101, 2},
      {"tolerance 5: A and B one region, C, D", 5, 1, 0, 205, 3},
      {"tolerance 20: the same", 20, 1, 0, 205, 3},
      {"a lone pixel dropped", 5, 2, 0, 204, 2},
      {"C dropped too", 5, 5, 0, 200, 1},
      {"nothing that large", 5, 201, 0, 0, 0},
      {"exact, the smallest region drops D", 0, 2, 0, 100, 1},
      {"selection: A alone", 0, 1, 30, 100, 1},
      {"selection: A and B", 5, 1, 30, 200, 1},
      {"selection cuts B", 5, 1, 17, 150, 1},
  };
  for (const char *format : kRuleFormats) {
    fake3area::reset();
    fake3area::set_foreground("R'G'B'A double", kForeground);
    fake3::Image &image = fake3::add_image(60, 40);
    fake3::Drawable &d = rule_layer(image, format);
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(format) + ": " + c.what);
      fake3::select_rect(image, 0, 0, 60, 40, 0);
      if (c.select_x2 > 0) fake3::select_rect(image, 0, 0, c.select_x2, 40, 255);
      const fake3area::RuleResult r =
          run_rule(GIMP_RUN_NONINTERACTIVE, image, {d.id}, 150, 50000, c.tolerance, c.min_region);
      ASSERT_EQ(r.status, GIMP_PDB_SUCCESS) << r.error;
      ASSERT_TRUE(r.has_results);
      EXPECT_EQ(r.pixels, c.pixels);
      EXPECT_EQ(r.regions, c.regions);
      // Not truncated: n pixels of 2.54 / 150 cm on paper, 500 m a cm.
      const double side = 2.54 / 150 * 500;
      EXPECT_DOUBLE_EQ(r.area, c.pixels * side * side);
    }
  }
}

// At tolerance 0 the pixels are those "area" counts, bit for bit in the
// layer's own precision: the colour next to the foreground that is the same
// in 8 bits counts in an 8-bit layer and not in a 16-bit one.
TEST_F(Area3, RuleAtToleranceZeroIsTheExactRule) {
  for (const char *format : {"R'G'B' u8", "R'G'B'A u16", "RGBA float"}) {
    SCOPED_TRACE(format);
    fake3area::reset();
    fake3area::set_foreground("R'G'B'A double", kForeground);
    fake3::Image &image = fake3::add_image(20, 10);
    fake3::Drawable &d = fake3::add_layer(image, 20, 10, format);
    const auto fg = colour_in(d.format, kForeground);
    const auto close = colour_in(d.format, kCloseColour);
    std::vector<std::uint8_t> pixels;
    for (int k = 0; k < 200; ++k) {
      const auto &c = k % 2 ? fg : close;
      pixels.insert(pixels.end(), c.begin(), c.end());
    }
    fake3::write_pixels(d, pixels);
    const bool eight_bit = babl_format_get_bytes_per_pixel(d.format) <= 4;
    const fake3area::Result exact = run(GIMP_RUN_NONINTERACTIVE, image, {d.id}, 300, 100000);
    const fake3area::RuleResult r = run_rule(GIMP_RUN_NONINTERACTIVE, image, {d.id}, 300, 100000);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(r.pixels, eight_bit ? 200 : 100);
    // Above 8 bits the colour lies in the odd columns alone: ten lines.
    EXPECT_EQ(r.regions, eight_bit ? 1 : 10);
    EXPECT_EQ(exact.area, static_cast<int>(r.area));
  }
}

// In an 8-bit layer the rule sees the layer's bytes, as the batch command
// does: the same classes as the core's 8-bit rule on the same pixels (the
// foreground's 8-bit value among them), and regions as a flood fill finds
// them. In a 16-bit layer it sees each sample's sRGB value, v / 65535, and
// the foreground's own.
TEST_F(Area3, RuleSeesAnEightBitLayersBytesAndADeeperLayersSrgbValue) {
  std::mt19937 rng(99);
  for (const char *format : {"R'G'B'A u8", "R'G'B' u16"}) {
    SCOPED_TRACE(format);
    fake3area::reset();
    fake3area::set_foreground("R'G'B'A double", kForeground);
    const int w = 70, h = 50;
    fake3::Image &image = fake3::add_image(w, h);
    fake3::Drawable &d = fake3::add_layer(image, w, h, format);
    const bool eight_bit = babl_format_get_type(d.format, 0) == babl_type("u8");
    const int channels = babl_format_get_n_components(d.format);
    const double max = eight_bit ? 255.0 : 65535.0;
    // The foreground as the layer holds it, and pixels scattered around it.
    const auto fg = colour_in(babl_format(eight_bit ? "R'G'B' u8" : "R'G'B' u16"), kForeground);
    std::vector<std::uint8_t> pixels;
    std::vector<std::array<double, 3>> srgb;
    std::uniform_int_distribution<int> step(eight_bit ? -6 : -1500, eight_bit ? 6 : 1500);
    for (int k = 0; k < w * h; ++k) {
      std::array<double, 3> v{};
      std::uint8_t p[8] = {};
      for (int c = 0; c < 3; ++c) {
        int base = 0;
        if (eight_bit)
          base = fg[c];
        else {
          std::uint16_t s;
          std::memcpy(&s, &fg[2 * c], 2);
          base = s;
        }
        const int value = std::clamp(base + step(rng), 0, static_cast<int>(max));
        v[c] = value / max;
        if (eight_bit)
          p[c] = static_cast<std::uint8_t>(value);
        else {
          const auto s = static_cast<std::uint16_t>(value);
          std::memcpy(&p[2 * c], &s, 2);
        }
      }
      if (channels == 4) p[3] = 255;
      pixels.insert(pixels.end(), p, p + babl_format_get_bytes_per_pixel(d.format));
      srgb.push_back(v);
    }
    fake3::write_pixels(d, pixels);
    const double tolerance = 2.0;
    ColourRule reference;
    if (eight_bit) {
      const std::uint8_t fg8[3] = {fg[0], fg[1], fg[2]};
      ASSERT_TRUE(colour_rule_start8(reference, fg8, 1, tolerance));
    } else {
      ASSERT_TRUE(colour_rule_start(reference, kForeground, 1, tolerance));
    }
    std::vector<std::uint32_t> cells(static_cast<std::size_t>(w) * h);
    for (std::size_t k = 0; k < cells.size(); ++k)
      cells[k] = colour_rule_class(reference, srgb[k][0], srgb[k][1], srgb[k][2]) != 0;
    std::int64_t want_pixels = 0;
    const std::vector<RegionStats> regions = flood_fill_regions(cells, w, h);
    for (const RegionStats &r : regions) want_pixels += r.pixels;
    ASSERT_GT(want_pixels, 100) << "fixture: too few pixels within the tolerance";
    ASSERT_LT(want_pixels, w * h - 100) << "fixture: too few pixels beyond it";
    const fake3area::RuleResult r =
        run_rule(GIMP_RUN_NONINTERACTIVE, image, {d.id}, 300, 10000, tolerance, 1);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(r.pixels, want_pixels);
    EXPECT_EQ(r.regions, static_cast<int>(regions.size()));
  }
}

TEST_F(Area3, RuleRefusesBadArgumentsChangingNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char *what;
    int dpi, scale;
    double tolerance;
    int min_region;
  } cases[] = {
      {"dpi 0", 0, 10000, 0, 1},
      {"dpi negative", -300, 10000, 0, 1},
      {"scale 0", 300, 0, 0, 1},
      {"tolerance negative", 300, 10000, -0.5, 1},
      {"tolerance NaN", 300, 10000, std::nan(""), 1},
      {"tolerance infinite", 300, 10000, inf, 1},
      {"smallest region 0", 300, 10000, 2, 0},
      {"smallest region negative", 300, 10000, 2, -4},
  };
  for (const auto &c : cases)
    for (GimpRunMode mode : {GIMP_RUN_NONINTERACTIVE, GIMP_RUN_INTERACTIVE}) {
      SCOPED_TRACE(c.what);
      fake3area::reset();
      fake3::Image &image = fake3::add_image(60, 40);
      fake3::Drawable &d = rule_layer(image, "R'G'B' u8");
      const fake3area::RuleResult r =
          run_rule(mode, image, {d.id}, c.dpi, c.scale, c.tolerance, c.min_region);
      EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
      EXPECT_FALSE(r.error.empty());
      EXPECT_EQ(fake3::count("gimp_drawable_get_buffer"), 0);
      EXPECT_EQ(fake3::count("gimp_attach_parasite"), 0);
    }
  // The drawables "area" refuses, refused alike.
  fake3area::reset();
  fake3::Image &image = fake3::add_image(4, 4);
  const std::vector<std::vector<gint32>> drawables = {
      {},
      {fake3::add_layer(image, 4, 4, "R'G'B' u8").id,
       fake3::add_layer(image, 4, 4, "R'G'B' u8").id},
      {fake3::add_layer(image, 4, 4, "Y' u8").id},
      {image.selection_id}};
  for (const auto &ids : drawables) {
    SCOPED_TRACE(ids.size());
    const fake3area::RuleResult r = run_rule(GIMP_RUN_NONINTERACTIVE, image, ids);
    EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_EQ(fake3::count("gimp_drawable_get_buffer"), 0);
  EXPECT_EQ(fake3::count("gimp_attach_parasite"), 0);
}

TEST_F(Area3, RuleKeepsItsValuesForLastValuesAndTheDialog) {
  fake3::Image &image = fake3::add_image(60, 40);
  fake3::Drawable &d = rule_layer(image, "R'G'B' u16");
  ASSERT_EQ(run_rule(GIMP_RUN_NONINTERACTIVE, image, {d.id}, 600, 250000, 5.25, 5).status,
            GIMP_PDB_SUCCESS);
  EXPECT_EQ(fake3area::parasites()[kSettingsParasite].data, record_of(1, 600, 250000));
  const fake3area::Parasite &kept = fake3area::parasites()["metrivex-area-tolerance"];
  EXPECT_EQ(kept.data, rule_record(5.25, 5));
  EXPECT_EQ(kept.flags & GIMP_PARASITE_PERSISTENT, static_cast<guint32>(GIMP_PARASITE_PERSISTENT));

  // Last values: those, not the call's own.
  const int attached = fake3::count("gimp_attach_parasite");
  const fake3area::RuleResult r = run_rule(GIMP_RUN_WITH_LAST_VALS, image, {d.id}, 1, 1, 0, 1);
  ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(r.pixels, 200);  // A and B; C (4) and D (1) below 5 pixels
  EXPECT_EQ(r.regions, 1);
  EXPECT_DOUBLE_EQ(r.area, 200 * 6.4516 / 360000 * 6.25);  // km^2
  EXPECT_EQ(fake3::count("gimp_attach_parasite"), attached);

  // The dialog of "area" opens with them (its tolerance to one decimal),
  // with the keys of its count, and what it leaves is kept.
  fake3area::on_dialog = [](RunState *state) {
    EXPECT_EQ(state->rule.tolerance, 5.3);
    EXPECT_EQ(state->rule.min_region, 5);
    EXPECT_EQ(state->count, 200);
    EXPECT_EQ(state->regions, 1);
    EXPECT_TRUE(state->mapped);
    EXPECT_EQ(state->map.width, 60);
    // The keys recount as the host counts, at other values too.
    for (double t : {0.0, 5.0, 20.0})
      for (int n : {1, 2, 5, 201}) {
        SCOPED_TRACE(testing::Message() << t << " " << n);
        const PixelCount host = state->count_in_host({t, n}, nullptr, nullptr);
        const MapCount keys = difference_map_count(state->map, t, n);
        EXPECT_EQ(keys.pixels, host.pixels);
        EXPECT_EQ(keys.regions, host.regions);
      }
    state->rule = ToleranceSettings{1.5, 40};
  };
  EXPECT_EQ(run(GIMP_RUN_INTERACTIVE, image, {d.id}).status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(fake3area::parasites()["metrivex-area-tolerance"].data, rule_record(1.5, 40));
  // "area" itself counts as before, whatever the rule kept.
  EXPECT_EQ(run(GIMP_RUN_NONINTERACTIVE, image, {d.id}, 300, 100000).area,
            static_cast<int>(101 * 6.4516 / 90000 * 1e6));
}

TEST_F(Area3, RuleForeignRecordsLeaveTheDefaults) {
  fake3::Image &image = fake3::add_image(60, 40);
  fake3::Drawable &d = rule_layer(image, "R'G'B' u8");
  std::vector<std::uint8_t> version2 = rule_record(5.0, 1);
  version2[0] = 2;
  const std::vector<std::vector<std::uint8_t>> foreign = {{},
                                                          {1, 2, 3},
                                                          version2,
                                                          rule_record(-5.0, 1),
                                                          rule_record(5.0, 0),
                                                          std::vector<std::uint8_t>(17, 0)};
  for (const auto &data : foreign) {
    SCOPED_TRACE(data.size());
    fake3area::parasites()["metrivex-area-tolerance"] = {GIMP_PARASITE_PERSISTENT, data};
    const fake3area::RuleResult r =
        run_rule(GIMP_RUN_WITH_LAST_VALS, image, {d.id}, 300, 10000, 50);
    EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(r.pixels, 101);  // tolerance 0, smallest region 1
    EXPECT_EQ(fake3area::parasites()["metrivex-area-tolerance"].data, data);
  }
}
