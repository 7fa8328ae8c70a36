// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: metrivex's GIMP 2 run procedure reading its settings record
// as the host hands it over, any length and any bytes, through the libgimp
// stand-ins (tests/support/fake_gimp*.cc). The data store is shared by every
// plug-in and script, so the record under "Area" may be anything; the
// stand-in copies all of it, as the host does, into the caller's buffer.
//
// Input: byte 0 picks the run mode (interactive or with the last values),
// the rest is stored under "Area" (no input at all: nothing is stored).
// Checked: the run succeeds; it uses the record when it is exactly the
// 8-byte settings and the defaults otherwise; an interactive run shows the
// dialog those settings and saves them back as 8 bytes; a last-values run
// returns their area and saves nothing. Reading past the 8-byte record is an
// AddressSanitizer finding, and so is every failure the stand-ins record.

// The count is handed a handle from libgimp's deprecated gimp_drawable_get.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "area_measure/gimp2/metrivex.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/fake_gimp.h"
#include "tests/support/fake_gimp_area.h"

namespace {

constexpr gint32 kImage = 1;
constexpr gint32 kLayer = 10;
constexpr gint32 kSelection = 90;
constexpr int kWidth = 40, kHeight = 25;  // 1000 pixels, all of the foreground colour

int dialog_runs = 0;
AreaSettings dialog_saw;

}  // namespace

// A stand-in for the dialog: it sees the settings and leaves them as they
// are.
void run_measure_dialog(RunState *state) {
  ++dialog_runs;
  dialog_saw = state->settings;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fake::reset();
  dialog_runs = 0;
  fake::area::set_foreground(10, 200, 30);
  fake::area::add_selection(kImage, kSelection, kWidth, kHeight);
  fake::FakeDrawable &layer = fake::add_drawable(kLayer, kWidth, kHeight, GIMP_RGB_IMAGE);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t *p = layer.pixel(x, y);
      p[0] = 10;
      p[1] = 200;
      p[2] = 30;
    }

  const bool interactive = size > 0 && (data[0] & 1);
  std::vector<std::uint8_t> record;
  if (size > 0) {
    record.assign(data + 1, data + size);
    fake::area::set_data(kSettingsKey, record);
  }
  // The defaults, unless the record is exactly ours: the DPI, then the
  // scale, each 32 bits in the machine's order.
  AreaSettings expect;
  if (record.size() == kSettingsBytes) {
    std::memcpy(&expect.dpi, record.data(), 4);
    std::memcpy(&expect.scale, record.data() + 4, 4);
  }

  GimpParam params[3];
  params[0].type = GIMP_PDB_INT32;
  params[0].data.d_int32 = interactive ? GIMP_RUN_INTERACTIVE : GIMP_RUN_WITH_LAST_VALS;
  params[1].type = GIMP_PDB_IMAGE;
  params[1].data.d_image = kImage;
  params[2].type = GIMP_PDB_DRAWABLE;
  params[2].data.d_drawable = kLayer;
  int nreturn = 0;
  GimpParam *values = nullptr;
  area_run("area", 3, params, &nreturn, &values);

  FUZZ_CHECK(!::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed(),
             "a stand-in recorded a failure (see above)");
  FUZZ_CHECK(nreturn == 2 && values != nullptr, "%d return values", nreturn);
  FUZZ_CHECK(values[0].data.d_status == GIMP_PDB_SUCCESS, "status %d", values[0].data.d_status);
  FUZZ_CHECK(fake::state().live_handles.empty(), "a drawable handle was not detached");

  const std::vector<std::uint8_t> saved = fake::area::data(kSettingsKey);
  if (interactive) {
    FUZZ_CHECK(dialog_runs == 1, "dialog shown %d times", dialog_runs);
    FUZZ_CHECK(dialog_saw.dpi == expect.dpi && dialog_saw.scale == expect.scale,
               "%zu-byte record: dialog shown dpi %d scale %d, expected %d %d", record.size(),
               dialog_saw.dpi, dialog_saw.scale, expect.dpi, expect.scale);
    std::uint8_t want[8];
    std::memcpy(want, &expect.dpi, 4);
    std::memcpy(want + 4, &expect.scale, 4);
    FUZZ_CHECK(saved.size() == sizeof want && std::memcmp(saved.data(), want, sizeof want) == 0,
               "saved a %zu-byte record that is not the dialog's settings", saved.size());
  } else {
    FUZZ_CHECK(dialog_runs == 0, "dialog shown in a last-values run");
    const std::int32_t area = area_result(area_in_units(expect.dpi, expect.scale, 1000));
    FUZZ_CHECK(values[1].data.d_int32 == area,
               "%zu-byte record: area %d, expected %d from dpi %d scale %d", record.size(),
               values[1].data.d_int32, area, expect.dpi, expect.scale);
    FUZZ_CHECK(fake::count("gimp_procedural_db_set_data") == 0, "a last-values run saved");
    FUZZ_CHECK(saved == record, "the stored record changed");
  }
  return 0;
}
