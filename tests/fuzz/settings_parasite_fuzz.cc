// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: metrivex's GIMP 3 settings, read from the global parasite as
// GIMP hands it over, any length and any bytes. The parasite is shared by
// name with anything else that runs in the host, and the profile that keeps
// it may be damaged or older. libgimp's gimp_get_parasite and
// gimp_attach_parasite are stood in for here (the rest of libgimp 3 is
// linked for real; libgimpbase makes and reads the parasites), so
// load_settings reads a parasite holding exactly the input's bytes, in an
// allocation of exactly that size.
//
// Input: byte 0 says whether GIMP holds a parasite (bit 0); the rest is its
// data. Checked: the settings are the record's when it is the 12-byte
// version-1 record (little-endian), the defaults otherwise; what
// save_settings attaches is that record again, and reads back the same.
#include <cstdint>
#include <cstring>
#include <vector>

#include "area_measure/gimp3/metrivex.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::vector<std::uint8_t> held;  // the parasite's data
bool holding = false;
int attached = 0;

std::int32_t le32(const std::uint8_t *p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

}  // namespace

// The host's answers, in place of libgimp's calls over the wire.
GimpParasite *gimp_get_parasite(const gchar *name) {
  FUZZ_CHECK(std::strcmp(name, kSettingsParasite) == 0, "asked for parasite \"%s\"", name);
  if (!holding) return nullptr;
  return gimp_parasite_new(name, GIMP_PARASITE_PERSISTENT, static_cast<guint32>(held.size()),
                           held.empty() ? nullptr : held.data());
}

gboolean gimp_attach_parasite(const GimpParasite *parasite) {
  ++attached;
  FUZZ_CHECK(std::strcmp(gimp_parasite_get_name(parasite), kSettingsParasite) == 0,
             "attached parasite \"%s\"", gimp_parasite_get_name(parasite));
  FUZZ_CHECK(gimp_parasite_is_persistent(parasite), "the settings parasite is not persistent");
  guint32 size = 0;
  const auto *data = static_cast<const std::uint8_t *>(gimp_parasite_get_data(parasite, &size));
  held.assign(data, data + size);
  holding = true;
  return TRUE;
}

// load_settings and save_settings live beside the run function, which opens
// the dialog; it is never reached here.
void run_measure_dialog(RunState *) { FUZZ_CHECK(false, "the dialog was opened"); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  holding = size > 0 && (data[0] & 1);
  held.assign(size > 0 ? data + 1 : data, data + size);
  attached = 0;

  AreaSettings expect;
  if (holding && held.size() == 12 && le32(held.data()) == 1) {
    expect.dpi = le32(held.data() + 4);
    expect.scale = le32(held.data() + 8);
  }
  const AreaSettings got = load_settings();
  FUZZ_CHECK(got.dpi == expect.dpi && got.scale == expect.scale,
             "%s %zu-byte parasite: dpi %d scale %d, expected %d %d", holding ? "a" : "no",
             held.size(), got.dpi, got.scale, expect.dpi, expect.scale);

  save_settings(got);
  FUZZ_CHECK(attached == 1 && held.size() == 12 && le32(held.data()) == 1 &&
                 le32(held.data() + 4) == got.dpi && le32(held.data() + 8) == got.scale,
             "saved a %zu-byte record that is not version 1 of dpi %d scale %d", held.size(),
             got.dpi, got.scale);
  const AreaSettings again = load_settings();
  FUZZ_CHECK(again.dpi == got.dpi && again.scale == got.scale,
             "the saved record reads back as %d %d", again.dpi, again.scale);
  return 0;
}
