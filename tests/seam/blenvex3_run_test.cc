// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's GIMP 3 run logic against the libgimp 3 stand-ins: what is
// refused (before anything is touched), the undo group, progress and display
// flush around the pass, and the merged pixels of every precision and layout
// against the typed plain reference rule, with selections, moved layers and
// strips of every height.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "edge_smooth/gimp3/blenvex.h"
#include "tests/support/fake_gimp3.h"
#include "tests/support/plain_rule_typed.h"

namespace {

// Pixel art in the drawable's format: a few colours (one transparent where
// there is alpha), written through babl from 8-bit values so every format
// gets the same picture, stair steps and transparent neighbours everywhere.
void fill_pixel_art(fake3::Drawable &d, unsigned seed) {
  std::mt19937 rng(seed);
  const int n = babl_format_get_n_components(d.format);
  const bool alpha = babl_format_has_alpha(d.format);
  const float palette[3][4] = {
      {0.05f, 0.8f, 0.1f, 1.0f}, {0.9f, 0.1f, 0.35f, 0.5f}, {0.05f, 0.8f, 0.1f, 0.0f}};
  std::uniform_int_distribution<int> pick(0, alpha ? 2 : 1);
  std::vector<float> values(static_cast<std::size_t>(d.width) * d.height * n);
  for (std::size_t p = 0; p < values.size(); p += n) {
    const float *c = palette[pick(rng)];
    for (int j = 0; j < n; ++j) values[p + j] = (alpha && j == n - 1) ? c[3] : c[j];
  }
  // The same model as the drawable, in float, converted by babl.
  std::string encoding = babl_format_get_encoding(d.format);
  encoding = encoding.substr(0, encoding.rfind(' ')) + " float";
  const Babl *as_float = babl_format_with_space(encoding.c_str(), babl_format_get_space(d.format));
  std::vector<std::uint8_t> bytes(values.size() / n * babl_format_get_bytes_per_pixel(d.format));
  babl_process(babl_fish(as_float, d.format), values.data(), bytes.data(),
               static_cast<long>(values.size() / n));
  fake3::write_pixels(d, bytes);
}

template <typename T>
std::vector<std::uint8_t> reference_as(const std::vector<std::uint8_t> &bytes, int w, int h,
                                       int channels, bool alpha, int x1, int y1, int x2, int y2) {
  std::vector<T> v(bytes.size() / sizeof(T));
  std::memcpy(v.data(), bytes.data(), bytes.size());
  const std::vector<T> out = plain_typed::smooth_image<T>(v, w, h, channels, alpha, x1, y1, x2, y2);
  std::vector<std::uint8_t> result(bytes.size());
  std::memcpy(result.data(), out.data(), result.size());
  return result;
}

// The plain rule over pixels of `format` (half pixels are worked on as float
// and rounded back to half by babl, as the plug-in does it).
std::vector<std::uint8_t> reference(const Babl *format, const std::vector<std::uint8_t> &bytes,
                                    int w, int h, int x1, int y1, int x2, int y2) {
  const int n = babl_format_get_n_components(format);
  const bool alpha = babl_format_has_alpha(format);
  const std::string type = babl_get_name(babl_format_get_type(format, 0));
  if (type == "u8") return reference_as<std::uint8_t>(bytes, w, h, n, alpha, x1, y1, x2, y2);
  if (type == "u16") return reference_as<std::uint16_t>(bytes, w, h, n, alpha, x1, y1, x2, y2);
  if (type == "u32") return reference_as<std::uint32_t>(bytes, w, h, n, alpha, x1, y1, x2, y2);
  if (type == "float") return reference_as<float>(bytes, w, h, n, alpha, x1, y1, x2, y2);
  if (type == "double") return reference_as<double>(bytes, w, h, n, alpha, x1, y1, x2, y2);
  EXPECT_EQ(type, "half");
  std::string encoding = babl_format_get_encoding(format);
  encoding.replace(encoding.rfind("half"), 4, "float");
  const Babl *as_float = babl_format_with_space(encoding.c_str(), babl_format_get_space(format));
  const long pixels = static_cast<long>(w) * h;
  std::vector<std::uint8_t> wide(static_cast<std::size_t>(pixels) * n * 4);
  babl_process(babl_fish(format, as_float), bytes.data(), wide.data(), pixels);
  const std::vector<std::uint8_t> done = reference_as<float>(wide, w, h, n, alpha, x1, y1, x2, y2);
  std::vector<std::uint8_t> result(bytes.size());
  babl_process(babl_fish(as_float, format), done.data(), result.data(), pixels);
  return result;
}

GimpPDBStatusType run(GimpRunMode mode, fake3::Image &image, const std::vector<gint32> &ids,
                      std::string *message = nullptr) {
  GError *error = nullptr;
  const GimpPDBStatusType status =
      blenvex_run_drawables(mode, fake3::image_handle(image.id), fake3::drawable_list(ids), &error);
  if (status == GIMP_PDB_SUCCESS) {
    EXPECT_EQ(error, nullptr);
  } else {
    EXPECT_NE(error, nullptr) << "a refusal without a message";
  }
  if (error != nullptr) {
    if (message) *message = error->message;
    g_error_free(error);
  }
  return status;
}

class Blenvex3 : public ::testing::Test {
 protected:
  void SetUp() override { fake3::reset(); }
  void TearDown() override { fake3::reset(); }
};

// ---- refusals -------------------------------------------------------------------

struct Refusal {
  const char *what;
  void (*spoil)(fake3::Drawable &);
  const char *message_has;
};

const Refusal kRefusals[] = {
    {"indexed", [](fake3::Drawable &d) { d.indexed = true; }, "indexed"},
    {"content locked", [](fake3::Drawable &d) { d.locked = true; }, "locked"},
    {"layer group", [](fake3::Drawable &d) { d.group = true; }, "group"},
    {"deleted", [](fake3::Drawable &d) { d.deleted = true; }, "does not exist"},
};

// Each refusal, of the first or of the second of two drawables: a calling
// error with a readable message, and nothing touched, not even the good one.
TEST_F(Blenvex3, RefusesBeforeTouchingAnything) {
  for (const Refusal &r : kRefusals)
    for (int bad : {0, 1}) {
      SCOPED_TRACE(std::string(r.what) + (bad ? ", second drawable" : ", first drawable"));
      fake3::reset();
      fake3::Image &image = fake3::add_image(20, 20);
      fake3::Drawable &a = fake3::add_layer(image, 20, 20, "R'G'B'A u8");
      fake3::Drawable &b = fake3::add_layer(image, 20, 20, "R'G'B'A u8");
      fill_pixel_art(a, 1);
      fill_pixel_art(b, 2);
      const std::vector<std::uint8_t> before_a = fake3::read_pixels(a),
                                      before_b = fake3::read_pixels(b);
      r.spoil(bad ? b : a);
      std::string message;
      EXPECT_EQ(run(GIMP_RUN_NONINTERACTIVE, image, {a.id, b.id}, &message),
                GIMP_PDB_CALLING_ERROR);
      EXPECT_NE(message.find(r.message_has), std::string::npos) << message;
      for (const char *fn :
           {"gimp_image_undo_group_start", "gimp_progress_init", "gimp_drawable_get_shadow_buffer",
            "gimp_drawable_merge_shadow", "gimp_drawable_update", "gimp_displays_flush"})
        EXPECT_EQ(fake3::count(fn), 0) << fn;
      EXPECT_TRUE(fake3::read_pixels(a) == before_a);
      EXPECT_TRUE(fake3::read_pixels(b) == before_b);
    }
}

TEST_F(Blenvex3, RefusesNoDrawables) {
  fake3::Image &image = fake3::add_image(4, 4);
  std::string message;
  EXPECT_EQ(run(GIMP_RUN_NONINTERACTIVE, image, {}, &message), GIMP_PDB_CALLING_ERROR);
  EXPECT_NE(message.find("at least one drawable"), std::string::npos) << message;
  EXPECT_EQ(fake3::count("gimp_image_undo_group_start"), 0);
}

// ---- the host side of a pass ---------------------------------------------------------

// Several drawables: one undo group around all the merges, each drawable
// merged once with undo and updated over its bounds, progress started with
// "Blenvexing..." and ending at 1.0, displays flushed only when a person
// may be looking.
TEST_F(Blenvex3, SeveralDrawablesInOneUndoGroup) {
  for (GimpRunMode mode :
       {GIMP_RUN_NONINTERACTIVE, GIMP_RUN_INTERACTIVE, GIMP_RUN_WITH_LAST_VALS}) {
    SCOPED_TRACE(mode);
    fake3::reset();
    fake3::Image &image = fake3::add_image(40, 30);
    std::vector<gint32> ids;
    for (const char *format : {"R'G'B'A u8", "Y u16", "RGB float"}) {
      fake3::Drawable &d = fake3::add_layer(image, 40, 30, format);
      fill_pixel_art(d, static_cast<unsigned>(ids.size()) + 5);
      ids.push_back(d.id);
    }
    ASSERT_EQ(run(mode, image, ids), GIMP_PDB_SUCCESS);
    EXPECT_EQ(image.undo_groups, 1);
    EXPECT_EQ(image.undo_depth, 0);
    for (gint32 id : ids) {
      const fake3::Drawable &d = fake3::state().drawables.at(id);
      EXPECT_EQ(d.merges, 1);
      EXPECT_EQ(d.merges_inside_undo_group, 1);
    }
    const auto merges = fake3::calls_to("gimp_drawable_merge_shadow");
    ASSERT_EQ(merges.size(), 3u);
    for (const fake3::Call &c : merges) EXPECT_EQ(c.ints, std::vector<long long>{TRUE});
    for (const fake3::Call &c : fake3::calls_to("gimp_drawable_update"))
      EXPECT_EQ(c.ints, (std::vector<long long>{0, 0, 40, 30}));
    const auto init = fake3::calls_to("gimp_progress_init");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].text, "Blenvexing...");
    const auto updates = fake3::calls_to("gimp_progress_update");
    ASSERT_FALSE(updates.empty());
    for (std::size_t k = 1; k < updates.size(); ++k)
      EXPECT_GE(updates[k].real, updates[k - 1].real);
    EXPECT_EQ(updates.back().real, 1.0);
    EXPECT_LT(fake3::first_index("gimp_image_undo_group_start"),
              fake3::first_index("gimp_drawable_get_shadow_buffer"));
    EXPECT_EQ(fake3::call_names().back(), mode == GIMP_RUN_NONINTERACTIVE
                                              ? "gimp_image_undo_group_end"
                                              : "gimp_displays_flush");
    EXPECT_EQ(fake3::count("gimp_displays_flush"), mode == GIMP_RUN_NONINTERACTIVE ? 0 : 1);
  }
}

// A selection that misses the layer: nothing to smooth, no shadow, no
// merge, and still a success.
TEST_F(Blenvex3, SelectionMissingTheLayer) {
  fake3::Image &image = fake3::add_image(50, 50);
  fake3::Drawable &d = fake3::add_layer(image, 20, 20, "R'G'B' u8");
  fill_pixel_art(d, 3);
  const std::vector<std::uint8_t> before = fake3::read_pixels(d);
  fake3::select_rect(image, 30, 30, 10, 10);
  EXPECT_EQ(run(GIMP_RUN_NONINTERACTIVE, image, {d.id}), GIMP_PDB_SUCCESS);
  EXPECT_EQ(fake3::count("gimp_drawable_get_shadow_buffer"), 0);
  EXPECT_EQ(fake3::count("gimp_drawable_merge_shadow"), 0);
  EXPECT_TRUE(fake3::read_pixels(d) == before);
}

// ---- pixels ---------------------------------------------------------------------------

// Every layout in every precision GIMP has, linear and perceptual, smoothed
// whole, against the typed plain rule.
TEST_F(Blenvex3, EveryPrecisionAgainstPlainRule) {
  const char *kFormats[] = {
      "Y' u8",         "Y'A u8",       "R'G'B' u8",   "R'G'B'A u8",    "Y u16",
      "YA u16",        "R'G'B' u16",   "RGBA u16",    "Y' u32",        "RGBA u32",
      "Y half",        "R'G'B'A half", "Y float",     "Y'A float",     "RGB float",
      "R'G'B'A float", "Y double",     "RGBA double", "R'G'B' double",
  };
  for (const char *format : kFormats) {
    SCOPED_TRACE(format);
    fake3::reset();
    fake3::Image &image = fake3::add_image(37, 23);
    fake3::Drawable &d = fake3::add_layer(image, 37, 23, format);
    fill_pixel_art(d, 11);
    const std::vector<std::uint8_t> before = fake3::read_pixels(d);
    ASSERT_EQ(run(GIMP_RUN_NONINTERACTIVE, image, {d.id}), GIMP_PDB_SUCCESS);
    const std::vector<std::uint8_t> after = fake3::read_pixels(d);
    EXPECT_FALSE(after == before) << "nothing changed: the fixture shows no fault";
    EXPECT_TRUE(after == reference(d.format, before, 37, 23, 0, 0, 37, 23));
  }
}

// A selection on a moved layer, smoothed in strips of every height, on the
// calling thread and with the worker thread: rows
// clamped to the selection bounds, columns seeing their real neighbours
// outside them, and pixels outside the bounds untouched. The shadow outside
// the bounds is never written.
TEST_F(Blenvex3, SelectionBoundsAndStrips) {
  for (bool worker : {false, true})
    for (int strip : {1, 2, 7, 256}) {
      for (const char *format : {"R'G'B'A u8", "Y u8", "RGBA u16", "R'G'B'A float"}) {
        SCOPED_TRACE(std::string(format) + ", strips of " + std::to_string(strip) +
                     (worker ? ", worker thread" : ""));
        fake3::reset();
        fake3::Image &image = fake3::add_image(60, 60);
        fake3::Drawable &d = fake3::add_layer(image, 40, 30, format, 5, 8);
        fill_pixel_art(d, 21);
        const std::vector<std::uint8_t> before = fake3::read_pixels(d);
        // Image rectangle 15..39 x 18..30: layer columns 10..34, rows 10..22.
        fake3::select_rect(image, 15, 18, 25, 13);
        ASSERT_TRUE(smooth_drawable(d.as_drawable(), 0.0, 1.0, strip, worker));
        const std::vector<std::uint8_t> shadow = fake3::read_shadow(d);
        EXPECT_TRUE(fake3::read_pixels(d) == reference(d.format, before, 40, 30, 10, 10, 35, 23));
        EXPECT_EQ(fake3::calls_to("gimp_drawable_update").at(0).ints,
                  (std::vector<long long>{10, 10, 25, 13}));
        const int bpp = babl_format_get_bytes_per_pixel(d.format);
        for (int y = 0; y < 30; ++y)
          for (int x = 0; x < 40; ++x) {
            if (x >= 10 && x < 35 && y >= 10 && y < 23) continue;
            const std::uint8_t *p = shadow.data() + (static_cast<std::size_t>(y) * 40 + x) * bpp;
            for (int j = 0; j < bpp; ++j)
              ASSERT_EQ(p[j], fake3::kShadowFill)
                  << "shadow written outside the bounds at " << x << "," << y;
          }
      }
    }
}

// The narrowest drawables: one column (the pads repeat the only pixel, so
// nothing changes) and one row.
TEST_F(Blenvex3, OnePixelWideAndHigh) {
  for (auto size : {std::pair<int, int>{1, 30}, {30, 1}, {1, 1}}) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    fake3::reset();
    fake3::Image &image = fake3::add_image(size.first, size.second);
    fake3::Drawable &d = fake3::add_layer(image, size.first, size.second, "RGBA float");
    fill_pixel_art(d, 8);
    const std::vector<std::uint8_t> before = fake3::read_pixels(d);
    ASSERT_EQ(run(GIMP_RUN_NONINTERACTIVE, image, {d.id}), GIMP_PDB_SUCCESS);
    EXPECT_TRUE(fake3::read_pixels(d) == before);
  }
}

// GEGL's tile cache is the process's: a pass bounds it for its own strips and
// puts back the size it found, with and without the worker thread, so
// whatever the plug-in does after the pass (the next drawable of the call
// included) has the cache it had.
TEST_F(Blenvex3, PutsTheTileCacheSizeBack) {
  for (bool worker : {false, true}) {
    SCOPED_TRACE(worker ? "worker thread" : "calling thread");
    fake3::reset();
    fake3::Image &image = fake3::add_image(300, 40);
    fake3::Drawable &d = fake3::add_layer(image, 300, 40, "R'G'B'A u8");
    fill_pixel_art(d, 5);
    const std::vector<std::uint8_t> before = fake3::read_pixels(d);
    const guint64 set = guint64{3} << 30;
    g_object_set(gegl_config(), "tile-cache-size", set, nullptr);
    ASSERT_TRUE(smooth_drawable(d.as_drawable(), 0.0, 1.0, 16, worker));
    guint64 now = 0;
    g_object_get(gegl_config(), "tile-cache-size", &now, nullptr);
    EXPECT_EQ(now, set);
    EXPECT_TRUE(fake3::read_pixels(d) == reference(d.format, before, 300, 40, 0, 0, 300, 40));
  }
}

}  // namespace
