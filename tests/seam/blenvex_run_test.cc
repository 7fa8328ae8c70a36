// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's run procedure and row-window driver against the libgimp
// stand-ins: which calls are accepted, what the host is asked to do and in
// what order, and that the merged pixels equal the plain reference rule.

// The driver takes a handle from libgimp's deprecated gimp_drawable_get.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "edge_smooth/gimp2/blenvex.h"
#include "tests/support/fake_gimp.h"
#include "tests/support/plain_rule.h"

namespace {

constexpr gint32 kImage = 1;
constexpr gint32 kDrawable = 7;
constexpr char kName[] = "gimp_plugin_blenvex";

int bpp_of(GimpImageType type) {
  switch (type) {
    case GIMP_RGB_IMAGE:
      return 3;
    case GIMP_RGBA_IMAGE:
      return 4;
    case GIMP_GRAY_IMAGE:
      return 1;
    default:
      return 2;
  }
}

// Fills the drawable with pixels drawn from a few colours, one of them fully
// transparent when the drawable has alpha, so that stair steps, corners and
// transparent neighbours are everywhere and the rule fires often.
void fill_pixel_art(fake::FakeDrawable &d, unsigned seed) {
  std::mt19937 rng(seed);
  const std::uint8_t palette[3][4] = {{10, 200, 30, 255}, {240, 20, 90, 128}, {10, 200, 30, 0}};
  const int colours = d.has_alpha ? 3 : 2;
  std::uniform_int_distribution<int> pick(0, colours - 1);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      const std::uint8_t *c = palette[pick(rng)];
      std::uint8_t *p = d.pixel(x, y);
      for (int j = 0; j < d.bpp; ++j) p[j] = (d.has_alpha && j == d.bpp - 1) ? c[3] : c[j];
    }
}

struct Outcome {
  GimpPDBStatusType status;
  int nreturn_vals;
  GimpPDBArgType return_type;
};

// Calls the run procedure with `nparams` arguments: run mode, image,
// drawable, then extra integers. The array is exactly nparams long, so a read
// past it shows under the sanitizers.
Outcome run(const char *name, int nparams, GimpRunMode mode, gint32 drawable = kDrawable) {
  std::vector<GimpParam> params(static_cast<std::size_t>(std::max(nparams, 0)));
  for (int i = 0; i < nparams; ++i) {
    params[i].type = GIMP_PDB_INT32;
    params[i].data.d_int32 = 100 + i;
  }
  if (nparams > 0) params[0].data.d_int32 = mode;
  if (nparams > 1) {
    params[1].type = GIMP_PDB_IMAGE;
    params[1].data.d_image = kImage;
  }
  if (nparams > 2) {
    params[2].type = GIMP_PDB_DRAWABLE;
    params[2].data.d_drawable = drawable;
  }
  int nreturn = -1;
  GimpParam *values = nullptr;
  blenvex_run(name, nparams, nparams > 0 ? params.data() : nullptr, &nreturn, &values);
  if (values == nullptr) {
    ADD_FAILURE() << "no return values";
    return {GIMP_PDB_EXECUTION_ERROR, nreturn, GIMP_PDB_END};
  }
  return {values[0].data.d_status, nreturn, values[0].type};
}

std::vector<std::uint8_t> expected_pixels(const fake::FakeDrawable &before) {
  const bool any_rows = before.y1 < before.y2;
  if (!any_rows) return before.pixels;
  return plain::smooth_image(before.pixels, before.width, before.height, before.bpp,
                             before.has_alpha, before.x1, before.y1, before.x2, before.y2);
}

// The shadow holds the reference result inside the bounds and was never
// written outside them.
void expect_shadow(const fake::FakeDrawable &after, const std::vector<std::uint8_t> &expected) {
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x) {
      const bool inside = x >= after.x1 && x < after.x2 && y >= after.y1 && y < after.y2;
      for (int j = 0; j < after.bpp; ++j) {
        const std::size_t i = (static_cast<std::size_t>(y) * after.width + x) * after.bpp + j;
        const int want = inside ? expected[i] : fake::kShadowFill;
        if (after.shadow[i] != want) {
          ADD_FAILURE() << "shadow pixel (" << x << "," << y << ") byte " << j << " is "
                        << int(after.shadow[i]) << ", want " << want;
          return;
        }
      }
    }
}

// The rows the driver read, in order.
std::vector<long long> rows_read() {
  std::vector<long long> rows;
  for (const fake::Call &c : fake::calls_to("gimp_pixel_rgn_get_row")) rows.push_back(c.ints[2]);
  return rows;
}

std::vector<long long> rows_for(int y1, int y2) {
  std::vector<long long> rows;
  if (y1 >= y2) return rows;
  rows.push_back(y1);  // priming
  for (int y = y1; y < y2; ++y) rows.push_back(std::min(y + 1, y2 - 1));
  return rows;
}

bool index_before(const char *first, const char *second) {
  const int a = fake::first_index(first), b = fake::first_index(second);
  return a >= 0 && b >= 0 && a < b;
}

class BlenvexTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override {
    EXPECT_TRUE(fake::state().live_handles.empty()) << "a drawable handle was not detached";
  }
};

// ---------------------------------------------------------------------------

TEST_F(BlenvexTest, QueryRegistersTheProcedure) {
  blenvex_query();
  ASSERT_EQ(fake::state().procedures.size(), 1u);
  const fake::Registration &r = fake::state().procedures[0];
  EXPECT_EQ(r.name, "gimp_plugin_blenvex");
  // Real texts for the Procedure Browser, not placeholders.
  EXPECT_EQ(r.blurb, "Soften the stair-stepped edges of pixel art");
  EXPECT_EQ(r.help.rfind("Magnifies every pixel inside the selection bounds", 0), 0u) << r.help;
  EXPECT_EQ(r.author, "The metrivex and blenvex developers");
  EXPECT_EQ(r.copyright, r.author);
  EXPECT_EQ(r.date, "2005");
  EXPECT_EQ(r.menu_label, "<Image>/Filters/Enhance/_Blenvex...");
  EXPECT_EQ(r.image_types, "RGB*, GRAY*");
  EXPECT_EQ(r.type, GIMP_PLUGIN);
  EXPECT_EQ(r.n_params, 3);
  EXPECT_EQ(r.n_return_vals, 0);
  EXPECT_TRUE(r.return_vals_null);
  ASSERT_EQ(r.params.size(), 3u);
  const fake::ParamDef want[] = {
      {GIMP_PDB_INT32, "run_mode", "Interactive, non-interactive"},
      {GIMP_PDB_IMAGE, "image", "Input image"},
      {GIMP_PDB_DRAWABLE, "drawable", "Input drawable"},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.params[i].type, want[i].type) << i;
    EXPECT_EQ(r.params[i].name, want[i].name) << i;
    EXPECT_EQ(r.params[i].description, want[i].description) << i;
  }
  // The text domain goes first: GIMP 2.10 translates the menu entry and
  // the texts above through it.
  ASSERT_EQ(fake::state().domains.size(), 1u);
  EXPECT_EQ(fake::state().domains[0].first, "metrivex-blenvex");
  EXPECT_EQ(fake::state().domains[0].second.substr(0, 1), "/");
  const std::vector<std::string> calls = fake::call_names();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "gimp_plugin_domain_register");
  EXPECT_EQ(calls[1], "gimp_install_procedure");
}

// ---------------------------------------------------------------------------
// Which calls are accepted.

struct CallCase {
  const char *label;
  const char *name;
  int nparams;
  GimpRunMode mode;
  bool accepted;
};

void PrintTo(const CallCase &c, std::ostream *os) { *os << c.label; }

class CallCheck : public BlenvexTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallCheck, AcceptsOrRefuses) {
  const CallCase &c = GetParam();
  fake::FakeDrawable &d = fake::add_drawable(kDrawable, 30, 20, GIMP_RGB_IMAGE);
  fill_pixel_art(d, 1);
  const fake::FakeDrawable before = d;

  const Outcome out = run(c.name, c.nparams, c.mode);
  EXPECT_EQ(out.nreturn_vals, 1);
  EXPECT_EQ(out.return_type, GIMP_PDB_STATUS);
  const fake::FakeDrawable &after = fake::state().drawables[kDrawable];

  if (c.accepted) {
    EXPECT_EQ(out.status, GIMP_PDB_SUCCESS);
    ASSERT_EQ(fake::count("gimp_progress_init"), 1);
    EXPECT_EQ(fake::calls_to("gimp_progress_init")[0].text, "Blenvexing...");
    EXPECT_EQ(after.pixels, expected_pixels(before));
    EXPECT_NE(after.pixels, before.pixels) << "the fixture must change";
    EXPECT_EQ(fake::count("gimp_drawable_detach"), 1);
    const bool flush_wanted = c.mode != GIMP_RUN_NONINTERACTIVE;
    EXPECT_EQ(fake::count("gimp_displays_flush"), flush_wanted ? 1 : 0);
    if (flush_wanted) {
      EXPECT_TRUE(index_before("gimp_drawable_update", "gimp_displays_flush"));
      EXPECT_TRUE(index_before("gimp_displays_flush", "gimp_drawable_detach"));
    }
  } else {
    EXPECT_EQ(out.status, GIMP_PDB_CALLING_ERROR);
    EXPECT_EQ(after.pixels, before.pixels);
    EXPECT_EQ(after.shadow, before.shadow);
    for (const char *fn :
         {"gimp_progress_init", "gimp_progress_update", "gimp_tile_cache_ntiles",
          "gimp_pixel_rgn_get_row", "gimp_pixel_rgn_set_row", "gimp_drawable_merge_shadow",
          "gimp_drawable_update", "gimp_displays_flush"})
      EXPECT_EQ(fake::count(fn), 0) << fn;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallCheck,
    ::testing::Values(
        CallCase{"NonInteractive3", kName, 3, GIMP_RUN_NONINTERACTIVE, true},
        CallCase{"Interactive3", kName, 3, GIMP_RUN_INTERACTIVE, true},
        CallCase{"LastVals3", kName, 3, GIMP_RUN_WITH_LAST_VALS, true},
        CallCase{"Interactive5", kName, 5, GIMP_RUN_INTERACTIVE, true},
        CallCase{"LastVals4", kName, 4, GIMP_RUN_WITH_LAST_VALS, true},
        CallCase{"NonInteractive4", kName, 4, GIMP_RUN_NONINTERACTIVE, false},
        CallCase{"NonInteractive2", kName, 2, GIMP_RUN_NONINTERACTIVE, false},
        CallCase{"Interactive2", kName, 2, GIMP_RUN_INTERACTIVE, false},
        CallCase{"NoArguments", kName, 0, GIMP_RUN_INTERACTIVE, false},
        CallCase{"NameWithSuffix", "gimp_plugin_blenvex2", 3, GIMP_RUN_NONINTERACTIVE, false},
        CallCase{"NamePrefixOnly", "gimp_plugin_blenve", 3, GIMP_RUN_NONINTERACTIVE, false},
        CallCase{"NameWithDashes", "gimp-plugin-blenvex", 3, GIMP_RUN_INTERACTIVE, false},
        CallCase{"NameUpperCase", "GIMP_PLUGIN_BLENVEX", 3, GIMP_RUN_INTERACTIVE, false},
        CallCase{"EmptyName", "", 3, GIMP_RUN_INTERACTIVE, false}),
    [](const ::testing::TestParamInfo<CallCase> &info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------
// Drawables the filter turns away before touching anything.

struct RefusedCase {
  const char *label;
  gint32 id;  // drawable ID handed to the procedure
  void (*prepare)(fake::FakeDrawable &);
  GimpImageType type;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.label; }

class RefusedDrawable : public BlenvexTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDrawable, CallingErrorWithNothingTouched) {
  const RefusedCase &c = GetParam();
  fake::FakeDrawable &d = fake::add_drawable(kDrawable, 30, 20, c.type);
  fill_pixel_art(d, 2);
  if (c.prepare != nullptr) c.prepare(d);
  const fake::FakeDrawable before = d;

  for (GimpRunMode mode : {GIMP_RUN_INTERACTIVE, GIMP_RUN_NONINTERACTIVE}) {
    const Outcome out = run(kName, 3, mode, c.id);
    EXPECT_EQ(out.status, GIMP_PDB_CALLING_ERROR) << mode;
    EXPECT_EQ(out.nreturn_vals, 1);
    EXPECT_EQ(out.return_type, GIMP_PDB_STATUS);
  }
  const fake::FakeDrawable &after = fake::state().drawables[kDrawable];
  EXPECT_EQ(after.pixels, before.pixels);
  EXPECT_EQ(after.shadow, before.shadow);
  for (const char *fn :
       {"gimp_drawable_get", "gimp_progress_init", "gimp_progress_update", "gimp_tile_cache_ntiles",
        "gimp_pixel_rgn_init", "gimp_pixel_rgn_set_row", "gimp_drawable_merge_shadow",
        "gimp_drawable_update", "gimp_displays_flush"})
    EXPECT_EQ(fake::count(fn), 0) << fn;
}

INSTANTIATE_TEST_SUITE_P(
    Mends, RefusedDrawable,
    ::testing::Values(RefusedCase{"IdMinusOne", -1, nullptr, GIMP_RGB_IMAGE},
                      RefusedCase{"IdZero", 0, nullptr, GIMP_RGB_IMAGE},
                      RefusedCase{"UnknownId", 99, nullptr, GIMP_RGB_IMAGE},
                      RefusedCase{"NotADrawable", kDrawable,
                                  [](fake::FakeDrawable &d) { d.is_drawable = false; },
                                  GIMP_RGB_IMAGE},
                      RefusedCase{"Indexed", kDrawable, nullptr, GIMP_INDEXED_IMAGE},
                      RefusedCase{"IndexedAlpha", kDrawable, nullptr, GIMP_INDEXEDA_IMAGE},
                      RefusedCase{"LockedPixels", kDrawable,
                                  [](fake::FakeDrawable &d) { d.locked = true; }, GIMP_RGBA_IMAGE},
                      RefusedCase{"LayerGroup", kDrawable,
                                  [](fake::FakeDrawable &d) { d.group = true; }, GIMP_RGBA_IMAGE}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) {
      return std::string(info.param.label);
    });

// ---------------------------------------------------------------------------
// Host preparation: the tile cache holds two rows of tiles plus two.

struct CacheCase {
  int width;
  guint tile_width;
  long long ntiles;
};

void PrintTo(const CacheCase &c, std::ostream *os) {
  *os << "width " << c.width << ", tiles " << c.tile_width;
}

class TileCache : public BlenvexTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(TileCache, SizedFromWidthBeforeReading) {
  const CacheCase &c = GetParam();
  fake::state().tile_width = c.tile_width;
  fake::state().tile_height = c.tile_width;
  fake::add_drawable(kDrawable, c.width, 3, GIMP_GRAY_IMAGE);
  ASSERT_EQ(run(kName, 3, GIMP_RUN_NONINTERACTIVE).status, GIMP_PDB_SUCCESS);
  const std::vector<fake::Call> calls = fake::calls_to("gimp_tile_cache_ntiles");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ints[0], c.ntiles);
  EXPECT_TRUE(index_before("gimp_progress_init", "gimp_tile_cache_ntiles"));
  EXPECT_TRUE(index_before("gimp_tile_cache_ntiles", "gimp_pixel_rgn_get_row"));
}

INSTANTIATE_TEST_SUITE_P(Widths, TileCache,
                         ::testing::Values(CacheCase{63, 64, 2}, CacheCase{64, 64, 4},
                                           CacheCase{640, 64, 22}, CacheCase{1, 64, 2},
                                           CacheCase{640, 128, 12}));

// With the cache as sized, every tile crosses between host and plug-in once:
// each source tile is fetched once, each shadow tile fetched and sent back
// once. A driver that reads or writes out of step with the cache refetches.
TEST_F(BlenvexTest, EachTileTransferredOnce) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{640, 300}, Case{63, 130}, Case{200, 64}}) {
    fake::reset();
    fake::FakeDrawable &d = fake::add_drawable(kDrawable, c.width, c.height, GIMP_RGBA_IMAGE);
    fill_pixel_art(d, 3);
    ASSERT_EQ(run(kName, 3, GIMP_RUN_NONINTERACTIVE).status, GIMP_PDB_SUCCESS);
    const long tiles = ((c.width + 63) / 64) * ((c.height + 63) / 64);
    EXPECT_EQ(fake::state().tile_fetches, 2 * tiles) << c.width << "x" << c.height;
    EXPECT_EQ(fake::state().tile_puts, tiles) << c.width << "x" << c.height;
  }
}

// ---------------------------------------------------------------------------
// The driver over selection bounds.

struct BoundsCase {
  const char *label;
  int width, height;
  GimpImageType type;
  bool select;
  int x1, y1, x2, y2;
};

void PrintTo(const BoundsCase &c, std::ostream *os) { *os << c.label; }

class Bounds : public BlenvexTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(Bounds, MatchesPlainRuleInsideAndLeavesOutsideAlone) {
  const BoundsCase &c = GetParam();
  fake::FakeDrawable &d = fake::add_drawable(kDrawable, c.width, c.height, c.type);
  fill_pixel_art(d, 4);
  if (c.select) fake::set_bounds(d, c.x1, c.y1, c.x2, c.y2);
  const fake::FakeDrawable before = d;
  const std::vector<std::uint8_t> expected = expected_pixels(before);

  ASSERT_EQ(run(kName, 3, GIMP_RUN_INTERACTIVE).status, GIMP_PDB_SUCCESS);
  const fake::FakeDrawable &after = fake::state().drawables[kDrawable];
  EXPECT_EQ(after.pixels, expected);
  expect_shadow(after, expected);

  // One full-width read per row of the bounds (plus the priming read), from
  // column 0, clamped to the bounds vertically; writes cover the bounds only.
  EXPECT_EQ(rows_read(), rows_for(before.y1, before.y2));
  for (const fake::Call &r : fake::calls_to("gimp_pixel_rgn_get_row")) {
    EXPECT_EQ(r.ints[1], 0);
    EXPECT_EQ(r.ints[3], c.width);
    EXPECT_EQ(r.ints[4], 0) << "source rows come from the stored pixels";
  }
  std::vector<long long> rows_written;
  for (const fake::Call &w : fake::calls_to("gimp_pixel_rgn_set_row")) {
    rows_written.push_back(w.ints[2]);
    EXPECT_EQ(w.ints[1], before.x1);
    EXPECT_EQ(w.ints[3], before.x2 - before.x1);
    EXPECT_EQ(w.ints[4], 1) << "output rows go to the shadow";
  }
  std::vector<long long> bounds_rows;
  for (int y = before.y1; y < before.y2; ++y) bounds_rows.push_back(y);
  EXPECT_EQ(rows_written, bounds_rows);

  // Flush, one merge with undo, the update of the bounds, in that order.
  // Empty bounds write nothing and merge nothing (the host has no shadow).
  const bool empty = before.x1 >= before.x2 || before.y1 >= before.y2;
  ASSERT_EQ(fake::count("gimp_drawable_merge_shadow"), empty ? 0 : 1);
  if (!empty) {
    const fake::Call merge = fake::calls_to("gimp_drawable_merge_shadow")[0];
    EXPECT_EQ(merge.ints, (std::vector<long long>{kDrawable, TRUE}));
    EXPECT_TRUE(index_before("gimp_drawable_flush", "gimp_drawable_merge_shadow"));
    EXPECT_TRUE(index_before("gimp_drawable_merge_shadow", "gimp_drawable_update"));
    EXPECT_TRUE(index_before("gimp_progress_update", "gimp_drawable_merge_shadow"));
  }
  ASSERT_EQ(fake::count("gimp_drawable_update"), 1);
  EXPECT_EQ(fake::calls_to("gimp_drawable_update")[0].ints,
            (std::vector<long long>{kDrawable, before.x1, before.y1, before.x2 - before.x1,
                                    before.y2 - before.y1}));
  EXPECT_TRUE(index_before("gimp_pixel_rgn_init", "gimp_drawable_flush"));
  EXPECT_TRUE(index_before("gimp_drawable_flush", "gimp_drawable_update"));
  const std::vector<fake::Call> progress = fake::calls_to("gimp_progress_update");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().real, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bounds,
    ::testing::Values(BoundsCase{"WholeGrey", 37, 29, GIMP_GRAY_IMAGE, false, 0, 0, 0, 0},
                      BoundsCase{"WholeGreyAlpha", 37, 29, GIMP_GRAYA_IMAGE, false, 0, 0, 0, 0},
                      BoundsCase{"WholeRgb", 37, 29, GIMP_RGB_IMAGE, false, 0, 0, 0, 0},
                      BoundsCase{"WholeRgba", 37, 29, GIMP_RGBA_IMAGE, false, 0, 0, 0, 0},
                      BoundsCase{"InnerRectRgba", 40, 30, GIMP_RGBA_IMAGE, true, 7, 5, 31, 22},
                      BoundsCase{"InnerRectGrey", 40, 30, GIMP_GRAY_IMAGE, true, 1, 1, 39, 29},
                      BoundsCase{"FromRow10", 12, 100, GIMP_RGB_IMAGE, true, 0, 10, 12, 100},
                      BoundsCase{"FromColumn10", 30, 12, GIMP_RGB_IMAGE, true, 10, 0, 30, 12},
                      BoundsCase{"OneRow", 30, 12, GIMP_RGBA_IMAGE, true, 3, 6, 27, 7},
                      BoundsCase{"OneColumn", 30, 12, GIMP_GRAYA_IMAGE, true, 5, 0, 6, 12},
                      BoundsCase{"LastRowAndColumn", 20, 15, GIMP_RGB_IMAGE, true, 19, 14, 20, 15},
                      BoundsCase{"OnePixelWide", 1, 40, GIMP_RGBA_IMAGE, false, 0, 0, 0, 0},
                      BoundsCase{"OnePixelHigh", 40, 1, GIMP_RGB_IMAGE, false, 0, 0, 0, 0},
                      BoundsCase{"OneByOne", 1, 1, GIMP_GRAYA_IMAGE, false, 0, 0, 0, 0},
                      BoundsCase{"NoRow", 20, 15, GIMP_RGB_IMAGE, true, 3, 6, 17, 6},
                      BoundsCase{"NoColumn", 20, 15, GIMP_RGB_IMAGE, true, 8, 2, 8, 13}),
    [](const ::testing::TestParamInfo<BoundsCase> &info) { return std::string(info.param.label); });

// Bounds that start at row 10 treat row 10 as its own upper neighbour, and
// bounds that start at column 10 see the drawable's column 9. The fixture is
// one where getting either wrong changes the result.
TEST_F(BlenvexTest, BoundsEdgesUseTheRightNeighbours) {
  const int w = 24, h = 40;
  {
    fake::FakeDrawable &d = fake::add_drawable(kDrawable, w, h, GIMP_RGB_IMAGE);
    fill_pixel_art(d, 5);
    fake::set_bounds(d, 0, 10, w, h);
    const fake::FakeDrawable before = d;
    ASSERT_EQ(run(kName, 3, GIMP_RUN_NONINTERACTIVE).status, GIMP_PDB_SUCCESS);
    // What row 10 would become with row 9 above it.
    const std::vector<std::uint8_t> row9_above =
        plain::smooth_image(before.pixels, w, h, 3, false, 0, 9, w, h);
    const std::size_t row10 = static_cast<std::size_t>(10) * w * 3;
    const std::vector<std::uint8_t> &got = fake::state().drawables[kDrawable].pixels;
    EXPECT_EQ(got, expected_pixels(before));
    EXPECT_FALSE(
        std::equal(got.begin() + row10, got.begin() + row10 + w * 3, row9_above.begin() + row10))
        << "the fixture does not tell row 9 from row 10 as upper neighbour";
  }
  fake::reset();
  {
    fake::FakeDrawable &d = fake::add_drawable(kDrawable, w, h, GIMP_RGB_IMAGE);
    fill_pixel_art(d, 6);
    fake::set_bounds(d, 10, 0, w, h);
    const fake::FakeDrawable before = d;
    ASSERT_EQ(run(kName, 3, GIMP_RUN_NONINTERACTIVE).status, GIMP_PDB_SUCCESS);
    // What column 10 would become if it were its own left neighbour: the
    // same image cut at column 10.
    std::vector<std::uint8_t> cut;
    for (int y = 0; y < h; ++y)
      cut.insert(cut.end(), before.pixels.begin() + (y * w + 10) * 3,
                 before.pixels.begin() + (y * w + w) * 3);
    const std::vector<std::uint8_t> cut_result =
        plain::smooth_image(cut, w - 10, h, 3, false, 0, 0, w - 10, h);
    const std::vector<std::uint8_t> &got = fake::state().drawables[kDrawable].pixels;
    EXPECT_EQ(got, expected_pixels(before));
    bool differs = false;
    for (int y = 0; y < h; ++y)
      for (int j = 0; j < 3; ++j)
        differs |= got[(y * w + 10) * 3 + j] != cut_result[(y * (w - 10)) * 3 + j];
    EXPECT_TRUE(differs) << "the fixture does not tell column 9 from column 10 as left neighbour";
  }
}

// A drawable one pixel wide: both pads repeat the only pixel, so D = F and
// nothing changes, whatever the rows above and below hold.
TEST_F(BlenvexTest, OnePixelWideDrawableIsUnchanged) {
  for (GimpImageType type : {GIMP_GRAY_IMAGE, GIMP_GRAYA_IMAGE, GIMP_RGB_IMAGE, GIMP_RGBA_IMAGE}) {
    fake::reset();
    fake::FakeDrawable &d = fake::add_drawable(kDrawable, 1, 50, type);
    fill_pixel_art(d, 7);
    const std::vector<std::uint8_t> before = d.pixels;
    ASSERT_EQ(run(kName, 3, GIMP_RUN_NONINTERACTIVE).status, GIMP_PDB_SUCCESS);
    const fake::FakeDrawable &after = fake::state().drawables[kDrawable];
    EXPECT_EQ(after.pixels, before) << bpp_of(type);
    EXPECT_EQ(after.shadow, before) << "every pixel is written to the shadow";
  }
}

// Bounds with no row read and write nothing but still complete the pass
// with the last progress report and the update; bounds with no column read
// every row and write empty rows. Either way no pixel is written, the host
// makes no shadow, and there is no merge (the host would warn about merging
// a shadow it does not have).
TEST_F(BlenvexTest, EmptyBounds) {
  {
    fake::FakeDrawable &d = fake::add_drawable(kDrawable, 20, 15, GIMP_RGB_IMAGE);
    fill_pixel_art(d, 8);
    fake::set_bounds(d, 3, 6, 17, 6);
    const fake::FakeDrawable before = d;
    ASSERT_EQ(run(kName, 3, GIMP_RUN_NONINTERACTIVE).status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(fake::count("gimp_pixel_rgn_get_row"), 0);
    EXPECT_EQ(fake::count("gimp_pixel_rgn_set_row"), 0);
    const std::vector<fake::Call> progress = fake::calls_to("gimp_progress_update");
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].real, 1.0);
    EXPECT_EQ(fake::count("gimp_drawable_merge_shadow"), 0);
    EXPECT_EQ(fake::calls_to("gimp_drawable_update")[0].ints,
              (std::vector<long long>{kDrawable, 3, 6, 14, 0}));
    EXPECT_EQ(fake::state().drawables[kDrawable].pixels, before.pixels);
  }
  fake::reset();
  {
    fake::FakeDrawable &d = fake::add_drawable(kDrawable, 20, 15, GIMP_RGB_IMAGE);
    fill_pixel_art(d, 9);
    fake::set_bounds(d, 8, 2, 8, 13);
    const fake::FakeDrawable before = d;
    ASSERT_EQ(run(kName, 3, GIMP_RUN_NONINTERACTIVE).status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(rows_read(), rows_for(2, 13));
    const std::vector<fake::Call> writes = fake::calls_to("gimp_pixel_rgn_set_row");
    ASSERT_EQ(writes.size(), 11u);
    for (const fake::Call &w : writes) EXPECT_EQ(w.ints[3], 0);
    EXPECT_EQ(fake::state().drawables[kDrawable].pixels, before.pixels);
    EXPECT_EQ(fake::state().drawables[kDrawable].shadow, before.shadow);
    EXPECT_EQ(fake::count("gimp_drawable_merge_shadow"), 0);
    EXPECT_EQ(fake::calls_to("gimp_drawable_update")[0].ints,
              (std::vector<long long>{kDrawable, 8, 2, 0, 11}));
  }
}

// Progress goes out on rows whose own number is a multiple of 32, as the
// fraction of the bounds done before that row, then 1.0.
TEST_F(BlenvexTest, ProgressOnEvery32ndRow) {
  struct Case {
    int y1, y2;
    std::vector<double> want;
  };
  const Case cases[] = {
      {0, 100, {0.0, 0.32, 0.64, 0.96, 1.0}},
      {10, 100, {22.0 / 90, 54.0 / 90, 86.0 / 90, 1.0}},
      {33, 64, {1.0}},
      {32, 33, {0.0, 1.0}},
  };
  for (const Case &c : cases) {
    fake::reset();
    fake::FakeDrawable &d = fake::add_drawable(kDrawable, 5, 100, GIMP_GRAY_IMAGE);
    fake::set_bounds(d, 0, c.y1, 5, c.y2);
    ASSERT_EQ(run(kName, 3, GIMP_RUN_NONINTERACTIVE).status, GIMP_PDB_SUCCESS);
    std::vector<double> got;
    for (const fake::Call &p : fake::calls_to("gimp_progress_update")) got.push_back(p.real);
    ASSERT_EQ(got.size(), c.want.size()) << c.y1 << ".." << c.y2;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_DOUBLE_EQ(got[i], c.want[i]) << c.y1 << ".." << c.y2 << " #" << i;
  }
}

// The driver alone, with the smoothing on a worker thread and on the calling
// thread: for bounds of many heights (around the read-ahead of 16 rows and
// the 64-row tiles) the same rows are read and written, the host is called in
// the same order, and the pixels equal the reference.
class Driver : public BlenvexTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Driver, SameHostCallsAndPixelsForEveryHeight) {
  const bool use_worker = GetParam();
  for (int rows : {1, 2, 3, 4, 5, 8, 16, 17, 18, 19, 20, 21, 22, 33, 64, 65, 130}) {
    fake::reset();
    fake::FakeDrawable &d = fake::add_drawable(kDrawable, 13, rows + 7, GIMP_RGBA_IMAGE);
    fill_pixel_art(d, 11 + rows);
    fake::set_bounds(d, 2, 3, 11, 3 + rows);
    const fake::FakeDrawable before = d;
    GimpDrawable *handle = gimp_drawable_get(kDrawable);
    fake::state().calls.clear();
    smooth_drawable_on(handle, use_worker);
    gimp_drawable_detach(handle);

    const fake::FakeDrawable &after = fake::state().drawables[kDrawable];
    EXPECT_EQ(after.pixels, expected_pixels(before)) << rows << " rows";
    expect_shadow(after, expected_pixels(before));
    EXPECT_EQ(rows_read(), rows_for(3, 3 + rows)) << rows << " rows";
    std::vector<long long> written, want_written;
    for (const fake::Call &w : fake::calls_to("gimp_pixel_rgn_set_row"))
      written.push_back(w.ints[2]);
    for (int y = 3; y < 3 + rows; ++y) want_written.push_back(y);
    EXPECT_EQ(written, want_written) << rows << " rows";

    std::vector<std::string> others;
    for (const std::string &fn : fake::call_names())
      if (fn != "gimp_pixel_rgn_get_row" && fn != "gimp_pixel_rgn_set_row" &&
          fn != "gimp_progress_update")
        others.push_back(fn);
    const std::vector<std::string> want_others = {
        "gimp_drawable_mask_bounds", "gimp_drawable_has_alpha", "gimp_pixel_rgn_init",
        "gimp_pixel_rgn_init",       "gimp_drawable_flush",     "gimp_drawable_merge_shadow",
        "gimp_drawable_update",      "gimp_drawable_detach"};
    EXPECT_EQ(others, want_others) << rows << " rows";
    // Row y's write comes after the read of row y + 1 (or of the last row),
    // which the smoothing of row y needs.
    const std::vector<fake::Call> &calls = fake::state().calls;
    int reads_seen = 0;
    for (const fake::Call &c : calls) {
      if (c.fn == "gimp_pixel_rgn_get_row") ++reads_seen;
      if (c.fn == "gimp_pixel_rgn_set_row") {
        EXPECT_GE(reads_seen, c.ints[2] - 3 + 2) << "row " << c.ints[2];
      }
    }
    const std::vector<fake::Call> inits = fake::calls_to("gimp_pixel_rgn_init");
    EXPECT_EQ(inits[0].ints, (std::vector<long long>{kDrawable, 0, 0, 13, rows + 7, 0, 0}));
    EXPECT_EQ(inits[1].ints, (std::vector<long long>{kDrawable, 0, 0, 13, rows + 7, 1, 1}));
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, Driver, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "Worker" : "CallingThread");
                         });

// The tile cache as sized holds every tile long enough also with small
// tiles, where the rows read ahead lie two tile rows below the rows written.
TEST_P(Driver, SmallTilesTransferredOnce) {
  fake::state().tile_width = 8;
  fake::state().tile_height = 8;
  fake::FakeDrawable &d = fake::add_drawable(kDrawable, 61, 77, GIMP_RGBA_IMAGE);
  fill_pixel_art(d, 12);
  GimpDrawable *handle = gimp_drawable_get(kDrawable);
  gimp_tile_cache_ntiles(2 * (61 / 8) + 2);
  smooth_drawable_on(handle, GetParam());
  gimp_drawable_detach(handle);
  const long tiles = ((61 + 7) / 8) * ((77 + 7) / 8);
  EXPECT_EQ(fake::state().tile_fetches, 2 * tiles);
  EXPECT_EQ(fake::state().tile_puts, tiles);
}

}  // namespace
