// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's registration, run procedure and pixel count, called directly and
// linked against the libgimp stand-ins. The dialog is a stand-in here that
// sees the run state and edits it as a user would.

// The count is handed a handle from libgimp's deprecated gimp_drawable_get.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "area_measure/gimp2/metrivex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/fake_gimp.h"
#include "area_measure/core/colour_rule.h"
#include "tests/support/fake_gimp_area.h"

// ---- a stand-in for the dialog -------------------------------------------------

namespace {

std::function<void(RunState *)> dialog_action;
int dialog_runs = 0;
RunState dialog_saw;

}  // namespace

void run_measure_dialog(RunState *state) {
  fake::record("run_measure_dialog");
  ++dialog_runs;
  dialog_saw = *state;
  if (dialog_action) dialog_action(state);
}

namespace {

constexpr gint32 kImage = 1;
constexpr gint32 kLayer = 10;
constexpr gint32 kSelection = 90;
constexpr std::uint8_t kR = 10, kG = 200, kB = 30;

struct Result {
  GimpPDBStatusType status = GIMP_PDB_EXECUTION_ERROR;
  std::int32_t area = 12345;
  int nreturn = 0;
};

// The five arguments both procedures start with, into params[0..4].
void put_arguments(GimpParam *params, gint32 mode, gint32 image, gint32 drawable, gint32 dpi,
                   gint32 scale) {
  params[0].type = GIMP_PDB_INT32;
  params[0].data.d_int32 = mode;
  params[1].type = GIMP_PDB_IMAGE;
  params[1].data.d_image = image;
  params[2].type = GIMP_PDB_DRAWABLE;
  params[2].data.d_drawable = drawable;
  params[3].type = GIMP_PDB_INT32;
  params[3].data.d_int32 = dpi;
  params[4].type = GIMP_PDB_INT32;
  params[4].data.d_int32 = scale;
}

// Calls the run procedure with the first `n` of (mode, image, drawable, dpi,
// scale) and reads back what the host would.
Result run(int n, gint32 mode, gint32 drawable = kLayer, gint32 dpi = 0, gint32 scale = 0,
           gint32 image = kImage) {
  GimpParam params[5];
  put_arguments(params, mode, image, drawable, dpi, scale);
  int nreturn = -1;
  GimpParam *values = nullptr;
  area_run("area", n, params, &nreturn, &values);
  Result r;
  r.nreturn = nreturn;
  if (values == nullptr || nreturn != 2) {
    ADD_FAILURE() << "return values not set";
    return r;
  }
  EXPECT_EQ(values[0].type, GIMP_PDB_STATUS);
  EXPECT_EQ(values[1].type, GIMP_PDB_INT32);
  r.status = values[0].data.d_status;
  r.area = values[1].data.d_int32;
  return r;
}

std::vector<std::uint8_t> record_bytes(std::int32_t dpi, std::int32_t scale) {
  std::vector<std::uint8_t> bytes(8);
  std::memcpy(bytes.data(), &dpi, 4);
  std::memcpy(bytes.data() + 4, &scale, 4);
  return bytes;
}

void store_settings(std::int32_t dpi, std::int32_t scale) {
  fake::area::set_data("Area", record_bytes(dpi, scale));
}

bool saved_anything() { return fake::count("gimp_procedural_db_set_data") > 0; }

// What a call "area" refuses leaves: a calling error and no area, with no
// drawable fetched and nothing kept.
void expect_refused(const Result &r) {
  EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
  EXPECT_EQ(r.area, -1);
  EXPECT_EQ(fake::count("gimp_drawable_get"), 0);
  EXPECT_FALSE(saved_anything());
}

class AreaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    dialog_action = nullptr;
    dialog_runs = 0;
    dialog_saw = RunState();
    fake::area::set_foreground(kR, kG, kB);
    fake::area::add_selection(kImage, kSelection, 1000, 1001);
    // 1,000,000 pixels of the foreground colour, then a row one step off.
    fake::FakeDrawable &layer = fake::add_drawable(kLayer, 1000, 1001, GIMP_RGBA_IMAGE);
    for (int y = 0; y < layer.height; ++y)
      for (int x = 0; x < layer.width; ++x) {
        std::uint8_t *p = layer.pixel(x, y);
        p[0] = y < 1000 ? kR : kR + 1;
        p[1] = kG;
        p[2] = kB;
        p[3] = static_cast<std::uint8_t>(x);  // alpha plays no part
      }
  }
  void TearDown() override {
    EXPECT_TRUE(fake::state().live_handles.empty()) << "a drawable handle was not detached";
  }
};

// ---- registration ------------------------------------------------------------

TEST_F(AreaRun, RegistersTheProcedure) {
  area_query();
  ASSERT_EQ(fake::state().procedures.size(), 2u);  // and kAreaRuleProcedure, below
  const fake::Registration &r = fake::state().procedures[0];
  EXPECT_EQ(r.name, "area");
  EXPECT_EQ(r.blurb, "Counts area of scanned image.");
  // A real help text for the Procedure Browser, not a placeholder.
  EXPECT_EQ(r.help.rfind("Counts the pixels of the foreground colour inside the selection", 0), 0u)
      << r.help;
  // The attribution as it always was.
  EXPECT_EQ(std::make_tuple(r.author, r.copyright, r.date),
            std::make_tuple("The metrivex and blenvex developers",
                            "The metrivex and blenvex developers", "0.1 (for gimp 2.2)"));
  EXPECT_EQ(r.menu_label, "<Image>/Image/Count Area");
  EXPECT_EQ(r.image_types, "RGB*");
  EXPECT_EQ(r.type, GIMP_PLUGIN);
  ASSERT_EQ(r.n_params, 5);
  ASSERT_EQ(r.n_return_vals, 1);
  const fake::ParamDef params[] = {
      {GIMP_PDB_INT32, "run_mode", "Interactive, non-interactive"},
      {GIMP_PDB_IMAGE, "image", "Input image"},
      {GIMP_PDB_DRAWABLE, "drawable", "Input drawable"},
      {GIMP_PDB_INT32, "dpi", "Dots per inch of image"},
      {GIMP_PDB_INT32, "scale", "Scale of image"},
  };
  ASSERT_EQ(r.params.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(params[i].name);
    EXPECT_EQ(r.params[i].type, params[i].type);
    EXPECT_EQ(r.params[i].name, params[i].name);
    EXPECT_EQ(r.params[i].description, params[i].description);
  }
  ASSERT_EQ(r.return_vals.size(), 1u);
  EXPECT_EQ(r.return_vals[0].type, GIMP_PDB_INT32);
  EXPECT_EQ(r.return_vals[0].name, "area");
  EXPECT_EQ(r.return_vals[0].description, "Counted area");
  // The text domain is registered before the procedure, as GIMP 2.10 needs
  // to translate its menu entry, with the catalogues beside the program.
  EXPECT_EQ(fake::call_names(),
            (std::vector<std::string>{"gimp_plugin_domain_register", "gimp_install_procedure",
                                      "gimp_install_procedure"}));
  ASSERT_EQ(fake::state().domains.size(), 1u);
  EXPECT_EQ(fake::state().domains[0].first, "metrivex-blenvex");
  const std::string &path = fake::state().domains[0].second;
  gchar *program = g_file_read_link("/proc/self/exe", nullptr);
  gchar *dir = g_path_get_dirname(program);
  EXPECT_EQ(path, std::string(dir) + "/locale");
  g_free(dir);
  g_free(program);
}

// ---- non-interactive ---------------------------------------------------------

struct ScriptCase {
  const char *what;
  gint32 dpi, scale;
  std::int32_t area;
};

TEST_F(AreaRun, NonInteractiveReturnsTheAreaAndSavesItsValues) {
  const ScriptCase cases[] = {
      {"square metres", 300, 10000, 716844},
      {"square kilometres", 300, 250000, 448},
      {"square millimetres", 300, 1, 7168},
      {"dpi 0: no area", 0, 10000, -1},
      {"scale 0: nothing on the ground", 300, 0, 0},
      {"past the 32-bit range: no area", 1, 100000, -1},
      {"negative scale", 300, -1, 7168},
  };
  for (const ScriptCase &c : cases) {
    SCOPED_TRACE(c.what);
    fake::state().calls.clear();
    fake::state().pdb_data.clear();
    const Result r = run(5, GIMP_RUN_NONINTERACTIVE, kLayer, c.dpi, c.scale);
    EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(r.area, c.area);
    EXPECT_EQ(fake::area::data("Area"), record_bytes(c.dpi, c.scale));
    const std::vector<fake::Call> saves = fake::calls_to("gimp_procedural_db_set_data");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].text, "Area");
    EXPECT_EQ(saves[0].ints, std::vector<long long>{8});
    // Given its values, it loads none.
    EXPECT_EQ(fake::count("gimp_procedural_db_get_data"), 0);
    EXPECT_EQ(dialog_runs, 0);
  }
}

TEST_F(AreaRun, NonInteractiveWithAnotherArgumentCountIsACallingError) {
  for (int n : {3, 4}) {
    SCOPED_TRACE(n);
    SetUp();
    const Result r = run(n, GIMP_RUN_NONINTERACTIVE, kLayer, 300, 10000);
    EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
    EXPECT_EQ(r.area, -1);
    EXPECT_FALSE(saved_anything());
    // The count comes before the run mode is looked at.
    EXPECT_EQ(fake::count("gimp_pixel_rgn_get_row"), 1001);
  }
}

// ---- fewer than three arguments ----------------------------------------------

TEST_F(AreaRun, FewerThanThreeArgumentsTouchNothing) {
  for (int n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    fake::state().calls.clear();
    for (gint32 mode : {GIMP_RUN_INTERACTIVE, GIMP_RUN_NONINTERACTIVE, GIMP_RUN_WITH_LAST_VALS}) {
      const Result r = run(n, mode);
      EXPECT_EQ(r.nreturn, 2);
      EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
      EXPECT_EQ(r.area, -1);
    }
    EXPECT_TRUE(fake::state().calls.empty()) << fake::state().calls[0].fn;
    EXPECT_EQ(dialog_runs, 0);
  }
}

// ---- last values ---------------------------------------------------------------

TEST_F(AreaRun, LastValuesWithoutARecordUseTheDefaults) {
  // Its own dpi and scale arguments are not looked at.
  const Result r = run(5, GIMP_RUN_WITH_LAST_VALS, kLayer, 1, 1);
  EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(r.area, 716844);  // 300 dpi, 1:10000
  EXPECT_FALSE(saved_anything());
}

TEST_F(AreaRun, LastValuesUseWhatANonInteractiveRunSaved) {
  EXPECT_EQ(run(5, GIMP_RUN_NONINTERACTIVE, kLayer, 600, 250000).area, 112);
  const Result r = run(3, GIMP_RUN_WITH_LAST_VALS);
  EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(r.area, 112);
  EXPECT_EQ(fake::count("gimp_procedural_db_set_data"), 1);  // the first run's
}

TEST_F(AreaRun, LastValuesWithASavedDpiOfZeroGiveNoArea) {
  store_settings(0, 10000);
  const Result r = run(3, GIMP_RUN_WITH_LAST_VALS);
  EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(r.area, -1);
}

// A record of another length under "Area" belongs to someone else: the
// defaults stay, and nothing past the 8-byte record is written (the
// sanitized build sees any such copy).
TEST_F(AreaRun, RecordOfAnotherLengthLeavesTheDefaults) {
  const std::vector<std::vector<std::uint8_t>> records = {
      {},
      {1, 2, 3, 4},
      std::vector<std::uint8_t>(7, 0x11),
      std::vector<std::uint8_t>(9, 0x22),
      std::vector<std::uint8_t>(64, 0x33),
  };
  for (const auto &bytes : records) {
    SCOPED_TRACE(bytes.size());
    fake::area::set_data("Area", bytes);
    EXPECT_EQ(run(3, GIMP_RUN_WITH_LAST_VALS).area, 716844);
    run(3, GIMP_RUN_INTERACTIVE);
    EXPECT_EQ(dialog_saw.settings.dpi, 300);
    EXPECT_EQ(dialog_saw.settings.scale, 10000);
  }
}

// ---- interactive ---------------------------------------------------------------

TEST_F(AreaRun, InteractiveRunsTheDialogAndSavesWhatItLeft) {
  store_settings(450, 5);
  fake::state().image_resolution[kImage] = {600, 600};
  PixelCount refreshed;
  DpiFromImage from_image;
  dialog_action = [&](RunState *state) {
    // What the dialog's Refresh and "From image" ask the host: the run's
    // layer and image.
    refreshed = state->count_in_host(state->rule, nullptr, nullptr);
    from_image = state->image_dpi();
    state->settings.dpi = 1200;
    state->settings.scale = 777;
  };
  const Result r = run(3, GIMP_RUN_INTERACTIVE);
  EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(r.area, -1);
  ASSERT_EQ(dialog_runs, 1);
  // The dialog starts from the loaded settings and the first count.
  EXPECT_EQ(dialog_saw.settings.dpi, 450);
  EXPECT_EQ(dialog_saw.settings.scale, 5);
  EXPECT_EQ(dialog_saw.count, 1000000);
  EXPECT_EQ(dialog_saw.regions, 1);  // the rows 0..999 of the colour
  EXPECT_EQ(refreshed.pixels, 1000000);
  EXPECT_EQ(refreshed.regions, 1);
  EXPECT_EQ(from_image.outcome, DpiFromImage::Outcome::kWhole);
  EXPECT_EQ(from_image.dpi, 600);
  const std::vector<fake::Call> asked = fake::calls_to("gimp_image_get_resolution");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].ints, std::vector<long long>{kImage});
  EXPECT_EQ(fake::area::data("Area"), record_bytes(1200, 777));

  // Count, load, dialog, save, release: in that order.
  const int count_at = fake::first_index("gimp_pixel_rgn_get_row");
  const int load_at = fake::first_index("gimp_procedural_db_get_data");
  const int dialog_at = fake::first_index("run_measure_dialog");
  const int save_at = fake::first_index("gimp_procedural_db_set_data");
  const std::vector<std::string> names = fake::call_names();
  int release_at = -1;
  for (int i = 0; i < static_cast<int>(names.size()); ++i)
    if (names[i] == "gimp_drawable_detach") release_at = i;
  EXPECT_LT(count_at, load_at);
  EXPECT_LT(load_at, dialog_at);
  EXPECT_LT(dialog_at, save_at);
  EXPECT_LT(save_at, release_at);
}

TEST_F(AreaRun, InteractiveWithDpiZeroLeftInTheDialogSavesZero) {
  dialog_action = [](RunState *state) { state->settings.dpi = 0; };
  EXPECT_EQ(run(5, GIMP_RUN_INTERACTIVE, kLayer, 1, 1).area, -1);
  EXPECT_EQ(dialog_saw.settings.dpi, 300);  // not the call's own arguments
  EXPECT_EQ(fake::area::data("Area"), record_bytes(0, 10000));
  EXPECT_EQ(run(3, GIMP_RUN_WITH_LAST_VALS).area, -1);
}

// ---- other run modes -----------------------------------------------------------

TEST_F(AreaRun, UnknownRunModeCountsAndReturnsNoArea) {
  for (gint32 mode : {3, -1, 1000}) {
    SCOPED_TRACE(mode);
    fake::state().calls.clear();
    const Result r = run(5, mode, kLayer, 300, 10000);
    EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(r.area, -1);
    EXPECT_EQ(fake::count("gimp_pixel_rgn_get_row"), 1001);
    EXPECT_EQ(fake::count("gimp_procedural_db_get_data_size"), 0);
    EXPECT_FALSE(saved_anything());
  }
}

// ---- drawables that cannot be measured ----------------------------------------

TEST_F(AreaRun, DrawableThatIsNoneOrNotADrawableIsACallingError) {
  fake::FakeDrawable &vectors = fake::add_drawable(50, 10, 10, GIMP_RGB_IMAGE);
  vectors.is_drawable = false;  // a valid item of another kind
  for (gint32 id : {-1, 0, 999, 50}) {
    for (gint32 mode : {GIMP_RUN_INTERACTIVE, GIMP_RUN_NONINTERACTIVE, GIMP_RUN_WITH_LAST_VALS}) {
      SCOPED_TRACE("id " + std::to_string(id) + " mode " + std::to_string(mode));
      fake::state().calls.clear();
      expect_refused(run(5, mode, id, 300, 10000));
      EXPECT_EQ(fake::count("gimp_drawable_bpp"), 0);
    }
  }
  EXPECT_EQ(dialog_runs, 0);
}

TEST_F(AreaRun, ImageThatDoesNotHoldTheDrawableIsACallingError) {
  for (gint32 image : {-1, 0, kImage + 1}) {
    SCOPED_TRACE("image " + std::to_string(image));
    fake::state().calls.clear();
    expect_refused(run(5, GIMP_RUN_NONINTERACTIVE, kLayer, 300, 10000, image));
    EXPECT_EQ(fake::count("gimp_image_get_selection"), 0);
  }
}

TEST_F(AreaRun, DrawableWithoutThreeColourBytesIsACallingError) {
  struct Kind {
    const char *what;
    GimpImageType type;
  };
  const Kind kinds[] = {
      {"grey", GIMP_GRAY_IMAGE},
      {"grey with alpha", GIMP_GRAYA_IMAGE},
      {"indexed", GIMP_INDEXED_IMAGE},
      {"indexed with alpha", GIMP_INDEXEDA_IMAGE},
  };
  for (const Kind &k : kinds) {
    fake::add_drawable(60, 20, 20, k.type);
    for (gint32 mode : {GIMP_RUN_INTERACTIVE, GIMP_RUN_NONINTERACTIVE, GIMP_RUN_WITH_LAST_VALS}) {
      SCOPED_TRACE(std::string(k.what) + " mode " + std::to_string(mode));
      fake::state().calls.clear();
      expect_refused(run(5, mode, 60, 300, 10000));
      EXPECT_EQ(fake::count("gimp_pixel_rgn_init"), 0);
    }
  }
  // The selection channel itself, one byte a pixel.
  const Result r = run(5, GIMP_RUN_NONINTERACTIVE, kSelection, 300, 10000);
  EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
  EXPECT_EQ(fake::count("gimp_pixel_rgn_get_row"), 0);
  EXPECT_EQ(dialog_runs, 0);
}

// ---- the count in the host -----------------------------------------------------

// The rule in image coordinates, independent of how the plug-in reads: every
// pixel of the image that lies on the layer, is selected (or nothing is) and
// has the colour.
std::int64_t count_as_seen(gint32 layer_id, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  fake::FakeDrawable &layer = fake::state().drawables.at(layer_id);
  fake::FakeDrawable &mask = fake::state().drawables.at(kSelection);
  bool any = false;
  for (std::uint8_t v : mask.pixels) any = any || v != 0;
  std::int64_t n = 0;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      const int lx = x - layer.offset_x, ly = y - layer.offset_y;
      if (lx < 0 || ly < 0 || lx >= layer.width || ly >= layer.height) continue;
      if (any && *mask.pixel(x, y) == 0) continue;
      const std::uint8_t *p = layer.pixel(lx, ly);
      if (p[0] == r && p[1] == g && p[2] == b) ++n;
    }
  return n;
}

std::int64_t count_now(gint32 layer_id) {
  GimpDrawable *handle = gimp_drawable_get(layer_id);
  const std::int64_t n = count_matching_pixels(handle, kImage, gimp_drawable_bpp(layer_id));
  gimp_drawable_detach(handle);
  return n;
}

class AreaCount : public AreaRun {
 protected:
  // A small image with a layer at `offset`, the colour on a checker of
  // 3x3 blocks, one step off on the others.
  fake::FakeDrawable &small_layer(int width, int height, GimpImageType type, int ox, int oy) {
    fake::reset();
    fake::area::set_foreground(kR, kG, kB);
    fake::area::add_selection(kImage, kSelection, 120, 90);
    fake::FakeDrawable &layer = fake::add_drawable(kLayer, width, height, type);
    layer.offset_x = ox;
    layer.offset_y = oy;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t *p = layer.pixel(x, y);
        const bool on = ((x / 3) + (y / 3)) % 2 == 0;
        p[0] = kR;
        p[1] = on ? kG : kG - 1;
        p[2] = kB;
        if (layer.bpp == 4) p[3] = on ? 0 : 255;
      }
    return layer;
  }
};

TEST_F(AreaCount, NoSelectionTestsEveryPixel) {
  for (GimpImageType type : {GIMP_RGB_IMAGE, GIMP_RGBA_IMAGE}) {
    small_layer(50, 40, type, 0, 0);
    const std::int64_t expected = count_as_seen(kLayer, kR, kG, kB);
    EXPECT_GT(expected, 0);
    EXPECT_EQ(count_now(kLayer), expected);
    // Nothing selected: the mask is not read.
    EXPECT_EQ(fake::count("gimp_image_get_selection"), 0);
  }
}

TEST_F(AreaCount, NoPixelOfTheColourCountsZero) {
  small_layer(50, 40, GIMP_RGBA_IMAGE, 0, 0);
  fake::area::set_foreground(1, 2, 3);
  EXPECT_EQ(count_now(kLayer), 0);
}

TEST_F(AreaCount, ChangedForegroundCountsTheNewColour) {
  small_layer(50, 40, GIMP_RGB_IMAGE, 0, 0);
  const std::int64_t first = count_now(kLayer);
  fake::area::set_foreground(kR, kG - 1, kB);
  const std::int64_t second = count_now(kLayer);
  EXPECT_EQ(first, count_as_seen(kLayer, kR, kG, kB));
  EXPECT_EQ(second, count_as_seen(kLayer, kR, kG - 1, kB));
  EXPECT_EQ(first + second, 50 * 40);
}

TEST_F(AreaCount, PartlySelectedPixelsCountWhole) {
  small_layer(50, 40, GIMP_RGBA_IMAGE, 0, 0);
  fake::area::select_rect(kImage, 0, 0, 3, 3, 1);    // one colour block, barely
  fake::area::select_rect(kImage, 6, 0, 9, 3, 254);  // another, almost
  fake::area::select_rect(kImage, 3, 0, 6, 3, 255);  // a block one step off
  EXPECT_EQ(count_now(kLayer), 18);
}

// Layer cases: at the origin, moved inside the image, partly off its top
// left, and missed by the selection altogether.
struct PlacedCase {
  const char *what;
  int ox, oy;
  int sx1, sy1, sx2, sy2;  // selection, image coordinates
};

TEST_F(AreaCount, SelectionIsReadWhereTheLayerLies) {
  const PlacedCase cases[] = {
      {"at the origin", 0, 0, 5, 4, 37, 29},
      {"moved", 31, 17, 40, 20, 90, 60},
      {"moved, selection across its edge", 31, 17, 0, 0, 45, 33},
      {"partly off the image", -20, -11, 0, 0, 16, 12},
      {"selection misses it", 60, 50, 0, 0, 30, 30},
      {"one selected pixel", 31, 17, 31, 17, 32, 18},
  };
  for (const PlacedCase &c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakeDrawable &layer = small_layer(50, 40, GIMP_RGBA_IMAGE, c.ox, c.oy);
    (void)layer;
    fake::area::select_rect(kImage, c.sx1, c.sy1, c.sx2, c.sy2, 255);
    EXPECT_EQ(count_now(kLayer), count_as_seen(kLayer, kR, kG, kB));
  }
  // The one selected pixel is the layer's own (0,0), of the colour.
  EXPECT_EQ(count_as_seen(kLayer, kR, kG, kB), 1);
}

TEST_F(AreaCount, SelectionThatMissesTheLayerReadsNothing) {
  small_layer(50, 40, GIMP_RGB_IMAGE, 60, 50);
  fake::area::select_rect(kImage, 0, 0, 30, 30, 255);
  EXPECT_EQ(count_now(kLayer), 0);
  EXPECT_EQ(fake::count("gimp_pixel_rgn_init"), 0);
  EXPECT_EQ(fake::count("gimp_pixel_rgn_get_row"), 0);
}

// Tiles each row reads: with the cache sized for a row of tiles of the
// drawable and of the mask, every tile comes from the host once.
std::set<std::pair<int, int>> tiles_of(int x, int y, int w, int h) {
  std::set<std::pair<int, int>> tiles;
  for (int ty = y / 64; ty <= (y + h - 1) / 64; ++ty)
    for (int tx = x / 64; tx <= (x + w - 1) / 64; ++tx) tiles.insert({tx, ty});
  return tiles;
}

TEST_F(AreaCount, TileCacheHoldsTheRowsBeingRead) {
  fake::reset();
  fake::area::set_foreground(kR, kG, kB);
  fake::area::add_selection(kImage, kSelection, 1500, 700);
  fake::FakeDrawable &layer = fake::add_drawable(kLayer, 1300, 600, GIMP_RGBA_IMAGE);
  layer.offset_x = 100;
  layer.offset_y = 37;
  for (int y = 0; y < layer.height; ++y)
    for (int x = (y % 2); x < layer.width; x += 2) {
      layer.pixel(x, y)[0] = kR;
      layer.pixel(x, y)[1] = kG;
      layer.pixel(x, y)[2] = kB;
    }
  fake::area::select_rect(kImage, 150, 50, 1390, 630, 255);  // drawable x 50..1290, y 13..593
  EXPECT_EQ(count_now(kLayer), 1240 * 580 / 2);

  const int sized_at = fake::first_index("gimp_tile_cache_ntiles");
  ASSERT_GE(sized_at, 0);
  EXPECT_LT(sized_at, fake::first_index("gimp_pixel_rgn_get_row"));
  const std::size_t drawable_tiles = tiles_of(50, 13, 1240, 580).size();
  const std::size_t mask_tiles = tiles_of(150, 50, 1240, 580).size();
  EXPECT_EQ(fake::state().tile_fetches, static_cast<long>(drawable_tiles + mask_tiles));

  // The mask region is the drawable's rectangle moved by its offsets.
  const std::vector<fake::Call> regions = fake::calls_to("gimp_pixel_rgn_init");
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].ints, (std::vector<long long>{kLayer, 50, 13, 1240, 580, 0, 0}));
  EXPECT_EQ(regions[1].ints, (std::vector<long long>{kSelection, 150, 50, 1240, 580, 0, 0}));
}

// ---- the region count ---------------------------------------------------------

// A 150x140 layer one step off the colour, with five shapes of it drawn
// across the fake host's 64x64 tiles (columns 64 and 128, row 64):
//   bar       x 10..139, y 5..6          260 pixels
//   diagonal  (20 + i, 20 + i), i 0..59  60, joined corner to corner, over
//                                        the tile corner at (64, 64)
//   post      x 90, y 20..100            81, down across row 64
//   U         x 100 and x 110, y 20..40, and y 40, x 101..109: 51, its
//             arms meeting only on their last row
//   stray     (140, 130)                 1
// 453 pixels in 5 regions.
class AreaRegions : public AreaRun {
 protected:
  void SetUp() override {
    AreaRun::SetUp();
    fake::reset();
    fake::area::set_foreground(kR, kG, kB);
    fake::area::add_selection(kImage, kSelection, 200, 180);
    fake::FakeDrawable &layer = fake::add_drawable(kLayer, 150, 140, GIMP_RGB_IMAGE);
    for (int y = 0; y < layer.height; ++y)
      for (int x = 0; x < layer.width; ++x) paint(x, y, false);
    for (int y = 5; y <= 6; ++y)
      for (int x = 10; x <= 139; ++x) paint(x, y);
    for (int i = 0; i < 60; ++i) paint(20 + i, 20 + i);
    for (int y = 20; y <= 100; ++y) paint(90, y);
    for (int y = 20; y <= 40; ++y) {
      paint(100, y);
      paint(110, y);
    }
    for (int x = 101; x <= 109; ++x) paint(x, 40);
    paint(140, 130);
  }
  void paint(int x, int y, bool on = true) {
    std::uint8_t *p = fake::state().drawables.at(kLayer).pixel(x, y);
    p[0] = kR;
    p[1] = on ? kG : kG - 1;
    p[2] = kB;
  }
  // Pixels and regions as the dialog asks for them.
  std::pair<std::int64_t, std::int64_t> count_with_regions() {
    GimpDrawable *handle = gimp_drawable_get(kLayer);
    std::int64_t regions = -1;
    const std::int64_t n = count_matching_pixels(handle, kImage, 3, &regions);
    gimp_drawable_detach(handle);
    return {n, regions};
  }
};

using PixelsAndRegions = std::pair<std::int64_t, std::int64_t>;

TEST_F(AreaRegions, WholeLayerAndSelections) {
  struct Rect {
    int x1, y1, x2, y2;  // image coordinates, x2 and y2 exclusive
    std::uint8_t value;
  };
  struct Case {
    const char *what;
    std::vector<Rect> select;  // in this order; none: nothing selected
    PixelsAndRegions expected;
  };
  const Case cases[] = {
      {"nothing selected", {}, {453, 5}},
      {"all selected", {{0, 0, 200, 180, 255}}, {453, 5}},
      // x 0..94: the bar's x 10..94 (170), the diagonal and the post.
      {"left part", {{0, 0, 95, 180, 255}}, {170 + 60 + 81, 3}},
      // x 95..149, y 0..34: the bar's x 95..139 (90) and the U's arms
      // without the row that joins them (15 each): three regions.
      {"cuts the U's arms apart", {{95, 0, 150, 35, 255}}, {90 + 30, 3}},
      {"the same, barely selected", {{95, 0, 150, 35, 1}}, {90 + 30, 3}},
      // Column 120 unselected cuts the bar in two (2 pixels fewer).
      {"a gap across the bar", {{0, 0, 200, 180, 255}, {120, 0, 121, 180, 0}}, {451, 6}},
      // The diagonal's corner at (64, 64) unselected: two halves.
      {"the diagonal's tile corner", {{0, 0, 200, 180, 128}, {64, 64, 65, 65, 0}}, {452, 6}},
      {"the stray pixel alone", {{140, 130, 141, 131, 255}}, {1, 1}},
      {"none of the colour", {{0, 100, 80, 140, 255}}, {0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fake::area::select_rect(kImage, 0, 0, 200, 180, 0);
    for (const Rect &r : c.select) fake::area::select_rect(kImage, r.x1, r.y1, r.x2, r.y2, r.value);
    EXPECT_EQ(count_with_regions(), c.expected);
    // The same pass as the plain count: one read of each row.
    EXPECT_EQ(count_now(kLayer), c.expected.first);
  }
}

TEST_F(AreaRegions, AStrayPixelIsARegionAtOnce) {
  EXPECT_EQ(count_with_regions(), PixelsAndRegions(453, 5));
  paint(30, 120);  // alone
  EXPECT_EQ(count_with_regions(), PixelsAndRegions(454, 6));
  paint(141, 131);  // touches the stray pixel's corner: no new region
  EXPECT_EQ(count_with_regions(), PixelsAndRegions(455, 6));
  paint(140, 129);  // nor one above it
  EXPECT_EQ(count_with_regions(), PixelsAndRegions(456, 6));
  paint(100, 19);  // atop the U's arm: still the U
  EXPECT_EQ(count_with_regions(), PixelsAndRegions(457, 6));
  paint(100, 7);  // under the bar: part of it
  EXPECT_EQ(count_with_regions(), PixelsAndRegions(458, 6));
  for (int y = 8; y <= 18; ++y) paint(100, y);  // the U now hangs from the bar
  EXPECT_EQ(count_with_regions(), PixelsAndRegions(469, 5));
}

TEST_F(AreaRegions, ReadsEachRowOnce) {
  fake::state().calls.clear();
  EXPECT_EQ(count_with_regions(), PixelsAndRegions(453, 5));
  EXPECT_EQ(fake::count("gimp_pixel_rgn_get_row"), 140);
}

TEST_F(AreaRegions, MovedLayerSelectedWhereItLies) {
  fake::state().drawables.at(kLayer).offset_x = 31;
  fake::state().drawables.at(kLayer).offset_y = 17;
  // Image x 126..180, y 17..51 is the layer's x 95..149, y 0..34.
  fake::area::select_rect(kImage, 126, 17, 181, 52, 255);
  EXPECT_EQ(count_with_regions(), PixelsAndRegions(120, 3));
}

}  // namespace

// ---- plug-in-metrivex-area: the count under the tolerance rule -------------------

namespace {

struct RuleResult {
  GimpPDBStatusType status = GIMP_PDB_EXECUTION_ERROR;
  int nreturn = 0;
  double area = -2;
  std::int32_t pixels = -2, regions = -2;
  std::string message;  // a refusal's
};

struct RuleArgs {
  gint32 mode = GIMP_RUN_NONINTERACTIVE;
  gint32 drawable = kLayer;
  gint32 dpi = 300, scale = 10000;
  gdouble tolerance = 0;
  gint32 min_region = 1;
  gint32 image = kImage;
  int n = 7;
};

RuleResult run_rule(const RuleArgs &a) {
  GimpParam params[8];
  put_arguments(params, a.mode, a.image, a.drawable, a.dpi, a.scale);
  params[5].type = GIMP_PDB_FLOAT;
  params[5].data.d_float = a.tolerance;
  params[6].type = GIMP_PDB_INT32;
  params[6].data.d_int32 = a.min_region;
  params[7].type = GIMP_PDB_INT32;
  params[7].data.d_int32 = 0;
  int nreturn = -1;
  GimpParam *values = nullptr;
  area_run(kAreaRuleProcedure, a.n, params, &nreturn, &values);
  RuleResult r;
  r.nreturn = nreturn;
  if (values == nullptr || nreturn < 1) {
    ADD_FAILURE() << "return values not set";
    return r;
  }
  EXPECT_EQ(values[0].type, GIMP_PDB_STATUS);
  r.status = values[0].data.d_status;
  if (r.status == GIMP_PDB_SUCCESS) {
    EXPECT_EQ(nreturn, 4);
    EXPECT_EQ(values[1].type, GIMP_PDB_FLOAT);
    EXPECT_EQ(values[2].type, GIMP_PDB_INT32);
    EXPECT_EQ(values[3].type, GIMP_PDB_INT32);
    r.area = values[1].data.d_float;
    r.pixels = values[2].data.d_int32;
    r.regions = values[3].data.d_int32;
  } else if (nreturn == 2 && values[1].type == GIMP_PDB_STRING) {
    r.message = values[1].data.d_string != nullptr ? values[1].data.d_string : "";
  }
  return r;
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

// n pixels at dpi and 1:scale in square metres (11 <= scale <= 100000): a
// pixel is 2.54 / dpi cm across, a cm on the map scale / 100 m.
double square_metres(std::int64_t n, double dpi, double scale) {
  const double side_m = 2.54 / dpi * scale / 100.0;
  return static_cast<double>(n) * side_m * side_m;
}

// Colours by construction: kNear is one 8-bit step from the counted colour
// (10, 200, 30) in green, a CIEDE2000 difference far below 5; kFar is a
// magenta, a difference far above 50.
constexpr std::uint8_t kNear[3] = {kR, kG - 1, kB};
constexpr std::uint8_t kFar[3] = {200, 10, 230};

class AreaRule : public AreaRun {
 protected:
  // A 60x40 RGBA layer of kFar with: A, 10x10 of the colour at (2, 2); B,
  // 10x10 of kNear at (12, 2), beside A; C, 2x2 of kNear at (40, 20); D, one
  // pixel of the colour at (50, 30). Alpha varies and plays no part.
  void SetUp() override {
    AreaRun::SetUp();
    fake::reset();
    fake::area::set_foreground(kR, kG, kB);
    fake::area::add_selection(kImage, kSelection, 60, 40);
    fake::FakeDrawable &layer = fake::add_drawable(kLayer, 60, 40, GIMP_RGBA_IMAGE);
    auto paint = [&](int x0, int y0, int w, int h, const std::uint8_t *c) {
      for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) std::memcpy(layer.pixel(x, y), c, 3);
    };
    const std::uint8_t fg[3] = {kR, kG, kB};
    paint(0, 0, 60, 40, kFar);
    paint(2, 2, 10, 10, fg);
    paint(12, 2, 10, 10, kNear);
    paint(40, 20, 2, 2, kNear);
    paint(50, 30, 1, 1, fg);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) layer.pixel(x, y)[3] = static_cast<std::uint8_t>(x * 4 + y);
  }
};

}  // namespace

// What the fixture's classes stand on.
TEST(AreaRuleFixture, Colours) {
  auto lab = [](const std::uint8_t *c) {
    return lab_from_srgb(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
  };
  const std::uint8_t fg[3] = {kR, kG, kB};
  EXPECT_LT(ciede2000(lab(fg), lab(kNear)), 5.0);
  EXPECT_GT(ciede2000(lab(fg), lab(kFar)), 50.0);
}

TEST_F(AreaRule, RegistersAProcedureForScripts) {
  area_query();
  ASSERT_EQ(fake::state().procedures.size(), 2u);
  const fake::Registration &r = fake::state().procedures[1];
  EXPECT_EQ(r.name, "plug-in-metrivex-area");
  EXPECT_EQ(r.menu_label, "");  // for scripts: no menu entry
  EXPECT_EQ(r.image_types, "RGB*");
  EXPECT_EQ(r.type, GIMP_PLUGIN);
  EXPECT_FALSE(r.blurb.empty());
  EXPECT_GT(r.help.size(), r.blurb.size());
  const struct {
    GimpPDBArgType type;
    const char *name;
  } params[] = {{GIMP_PDB_INT32, "run-mode"},    {GIMP_PDB_IMAGE, "image"},
                {GIMP_PDB_DRAWABLE, "drawable"}, {GIMP_PDB_INT32, "dpi"},
                {GIMP_PDB_INT32, "scale"},       {GIMP_PDB_FLOAT, "tolerance"},
                {GIMP_PDB_INT32, "min-region"}},
    returns[] = {{GIMP_PDB_FLOAT, "area"}, {GIMP_PDB_INT32, "pixels"}, {GIMP_PDB_INT32, "regions"}};
  ASSERT_EQ(r.params.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(params[i].name);
    EXPECT_EQ(r.params[i].type, params[i].type);
    EXPECT_EQ(r.params[i].name, params[i].name);
    EXPECT_FALSE(r.params[i].description.empty());
  }
  ASSERT_EQ(r.return_vals.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(returns[i].name);
    EXPECT_EQ(r.return_vals[i].type, returns[i].type);
    EXPECT_EQ(r.return_vals[i].name, returns[i].name);
    EXPECT_FALSE(r.return_vals[i].description.empty());
  }
}

// The classes of the fixture are known by construction: A and D are the
// colour, B and C within 5 of it, the rest beyond 50.
TEST_F(AreaRule, CountsUnderTheRuleAndReturnsAllThreeResults) {
  const struct {
    const char *what;
    double tolerance;
    std::int32_t min_region;
    int select_x2;  // > 0: the selection x 0..select_x2, y 0..40
    std::int32_t pixels, regions;
  } cases[] = {
      {"exact: A and D", 0, 1, 0, 101, 2},
      {"tolerance 5: A and B one region, C, D", 5, 1, 0, 205, 3},
      {"tolerance 50: the same", 50, 1, 0, 205, 3},
      {"a lone pixel dropped", 5, 2, 0, 204, 2},
      {"C dropped too", 5, 5, 0, 200, 1},
      {"A and B exactly at the smallest region", 5, 200, 0, 200, 1},
      {"nothing that large", 5, 201, 0, 0, 0},
      {"exact, the smallest region drops D", 0, 2, 0, 100, 1},
      {"selection: A alone", 0, 1, 30, 100, 1},
      {"selection: A and B", 5, 1, 30, 200, 1},
      {"selection cuts B", 5, 1, 17, 150, 1},
      {"selection cuts B below the smallest region", 5, 151, 17, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fake::area::select_rect(kImage, 0, 0, 60, 40, 0);
    if (c.select_x2 > 0) fake::area::select_rect(kImage, 0, 0, c.select_x2, 40, 255);
    fake::state().calls.clear();
    RuleArgs a;
    a.tolerance = c.tolerance;
    a.min_region = c.min_region;
    a.dpi = 150;
    a.scale = 50000;
    const RuleResult r = run_rule(a);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(r.pixels, c.pixels);
    EXPECT_EQ(r.regions, c.regions);
    EXPECT_DOUBLE_EQ(r.area, square_metres(c.pixels, 150, 50000));  // not truncated
    EXPECT_EQ(fake::count("gimp_pixel_rgn_get_row"), c.select_x2 > 0 ? 80 : 40);
    EXPECT_TRUE(fake::state().live_handles.empty());
  }
}

// With tolerance 0 and no smallest region the pixels are those "area"
// counts, whatever the layer: the million-pixel fixture of AreaRun too.
TEST_F(AreaRun, RuleAtToleranceZeroCountsWhatAreaCounts) {
  const Result exact = run(5, GIMP_RUN_NONINTERACTIVE, kLayer, 300, 10000);
  const RuleResult r = run_rule(RuleArgs{});
  ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(r.pixels, 1000000);
  EXPECT_EQ(r.regions, 1);
  EXPECT_EQ(exact.area, 716844);
  EXPECT_EQ(static_cast<std::int32_t>(r.area), exact.area);
  EXPECT_NEAR(r.area, 716844.444, 0.0005);  // 6451600/9 m^2 exactly
}

TEST_F(AreaRule, UnitFollowsTheScaleAndTheAreaIsNotRounded) {
  const struct {
    gint32 scale;
    double area;
  } cases[] = {
      // 101 pixels at 300 dpi: 101 x 6.4516 / 90000 cm^2 on paper.
      {1, 101 * 6.4516 / 90000 * 100},        // mm^2
      {10000, 101 * 6.4516 / 90000 * 1e4},    // m^2
      {250000, 101 * 6.4516 / 90000 * 6.25},  // km^2: (250000 / 100000)^2
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scale);
    RuleArgs a;
    a.scale = c.scale;
    const RuleResult r = run_rule(a);
    ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_DOUBLE_EQ(r.area, c.area);
  }
}

TEST_F(AreaRule, BadArgumentsAreCallingErrorsThatChangeNothing) {
  fake::area::set_data("Area", record_bytes(123, 4567));
  fake::area::set_data("metrivex-area-tolerance", rule_record(3.5, 9));
  fake::FakeDrawable &grey = fake::add_drawable(61, 60, 40, GIMP_GRAY_IMAGE);
  (void)grey;
  // Each case changes a good call's arguments thus.
  const struct {
    const char *what;
    void (*change)(RuleArgs &);
  } cases[] = {
      {"dpi 0", [](RuleArgs &a) { a.dpi = 0; }},
      {"dpi negative", [](RuleArgs &a) { a.dpi = -300; }},
      {"scale 0", [](RuleArgs &a) { a.scale = 0; }},
      {"scale negative", [](RuleArgs &a) { a.scale = -1; }},
      {"tolerance negative", [](RuleArgs &a) { a.tolerance = -0.5; }},
      {"tolerance NaN", [](RuleArgs &a) { a.tolerance = std::nan(""); }},
      {"tolerance infinite",
       [](RuleArgs &a) { a.tolerance = std::numeric_limits<double>::infinity(); }},
      {"smallest region 0", [](RuleArgs &a) { a.min_region = 0; }},
      {"smallest region negative", [](RuleArgs &a) { a.min_region = -20; }},
      {"six arguments", [](RuleArgs &a) { a.n = 6; }},
      {"eight arguments", [](RuleArgs &a) { a.n = 8; }},
      {"five arguments", [](RuleArgs &a) { a.n = 5; }},
      {"two arguments", [](RuleArgs &a) { a.n = 2; }},
      {"drawable -1", [](RuleArgs &a) { a.drawable = -1; }},
      {"drawable of another image", [](RuleArgs &a) { a.image = kImage + 1; }},
      {"grey layer", [](RuleArgs &a) { a.drawable = 61; }},
      {"the selection channel", [](RuleArgs &a) { a.drawable = kSelection; }},
      {"interactive, scale 0",
       [](RuleArgs &a) {
         a.mode = GIMP_RUN_INTERACTIVE;
         a.scale = 0;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fake::state().calls.clear();
    RuleArgs args;
    c.change(args);
    const RuleResult r = run_rule(args);
    EXPECT_EQ(r.status, GIMP_PDB_CALLING_ERROR);
    EXPECT_FALSE(r.message.empty()) << "no message for the caller";
    EXPECT_FALSE(saved_anything());
    EXPECT_EQ(fake::count("gimp_pixel_rgn_get_row"), 0);
    EXPECT_EQ(fake::count("gimp_drawable_get"), 0);
    EXPECT_TRUE(fake::state().live_handles.empty());
  }
  EXPECT_EQ(fake::area::data("Area"), record_bytes(123, 4567));
  EXPECT_EQ(fake::area::data("metrivex-area-tolerance"), rule_record(3.5, 9));
  EXPECT_EQ(dialog_runs, 0);
}

TEST_F(AreaRule, KeepsItsValuesForLastValuesAndTheDialog) {
  RuleArgs a;
  a.dpi = 600;
  a.scale = 250000;
  a.tolerance = 5.25;
  a.min_region = 5;
  ASSERT_EQ(run_rule(a).status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(fake::area::data("Area"), record_bytes(600, 250000));
  EXPECT_EQ(fake::area::data("metrivex-area-tolerance"), rule_record(5.25, 5));

  // A last-values run takes them, not its own arguments.
  fake::state().calls.clear();
  RuleArgs last;
  last.mode = GIMP_RUN_WITH_LAST_VALS;
  last.dpi = 1;
  last.scale = 1;
  last.min_region = 1;
  const RuleResult r = run_rule(last);
  ASSERT_EQ(r.status, GIMP_PDB_SUCCESS);
  EXPECT_EQ(r.pixels, 200);  // C (4) and D (1) below 5 pixels
  EXPECT_EQ(r.regions, 1);
  EXPECT_DOUBLE_EQ(r.area, 200 * 6.4516 / 360000 * 6.25);  // km^2
  EXPECT_FALSE(saved_anything());
  // So does a last-values call with only the three standard arguments.
  last.n = 3;
  EXPECT_EQ(run_rule(last).pixels, 200);

  // The dialog of "area" opens with them, and keeps what it leaves.
  dialog_action = [](RunState *state) {
    state->rule.tolerance = 1.5;
    state->rule.min_region = 40;
  };
  run(3, GIMP_RUN_INTERACTIVE);
  EXPECT_EQ(dialog_saw.rule.tolerance, 5.3);  // the dialog's one decimal
  EXPECT_EQ(dialog_saw.rule.min_region, 5);
  EXPECT_EQ(dialog_saw.count, 200);
  EXPECT_EQ(dialog_saw.regions, 1);
  EXPECT_TRUE(dialog_saw.mapped);
  EXPECT_EQ(dialog_saw.map.width, 60);
  EXPECT_EQ(dialog_saw.map.height, 40);
  EXPECT_EQ(fake::area::data("metrivex-area-tolerance"), rule_record(1.5, 40));
  // "area" itself counts as before, whatever the rule kept.
  EXPECT_EQ(run(5, GIMP_RUN_NONINTERACTIVE, kLayer, 300, 100000).area,
            static_cast<std::int32_t>(101 * 6.4516 / 90000 * 1e6));
  EXPECT_EQ(run(3, GIMP_RUN_WITH_LAST_VALS).area,
            static_cast<std::int32_t>(101 * 6.4516 / 90000 * 1e6));
}

TEST_F(AreaRule, ForeignToleranceRecordsLeaveTheDefaults) {
  store_settings(300, 10000);
  std::vector<std::uint8_t> version2 = rule_record(5.0, 1);
  version2[0] = 2;
  const std::vector<std::vector<std::uint8_t>> records = {{},
                                                          {1, 2, 3},
                                                          version2,
                                                          rule_record(-5.0, 1),
                                                          rule_record(5.0, 0),
                                                          std::vector<std::uint8_t>(17, 0)};
  for (const auto &bytes : records) {
    SCOPED_TRACE(bytes.size());
    fake::area::set_data("metrivex-area-tolerance", bytes);
    RuleArgs last;
    last.mode = GIMP_RUN_WITH_LAST_VALS;
    last.tolerance = 50;
    const RuleResult r = run_rule(last);
    EXPECT_EQ(r.status, GIMP_PDB_SUCCESS);
    EXPECT_EQ(r.pixels, 101);  // tolerance 0, smallest region 1
    EXPECT_EQ(fake::area::data("metrivex-area-tolerance"), bytes);
  }
}

// The dialog's keys are those of the count: each selected pixel's key says
// how far it lies, the rest are not selected.
TEST_F(AreaRule, TheDialogsKeysRecountAsTheHostCounts) {
  fake::area::select_rect(kImage, 0, 0, 45, 40, 255);
  run(3, GIMP_RUN_INTERACTIVE);
  ASSERT_TRUE(dialog_saw.mapped);
  ASSERT_EQ(dialog_saw.map.width, 45);
  for (double t : {0.0, 5.0, 50.0})
    for (std::int32_t n : {1, 4, 5, 200, 201}) {
      SCOPED_TRACE(testing::Message() << t << " " << n);
      RuleArgs a;
      a.tolerance = t;
      a.min_region = n;
      const RuleResult host = run_rule(a);
      const MapCount keys = difference_map_count(dialog_saw.map, t, n);
      EXPECT_EQ(keys.pixels, host.pixels);
      EXPECT_EQ(keys.regions, host.regions);
    }
}
