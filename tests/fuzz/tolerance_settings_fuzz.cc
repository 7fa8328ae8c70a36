// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: what metrivex keeps of the tolerance rule, on any bytes. The
// record is read from a data store or parasite shared with anything else
// that runs in the host, so any bytes may come back: decode_tolerance_record
// must take exactly the 16-byte version-1 records of valid values, write
// the same bytes back for them, and leave the settings alone otherwise. The
// same bytes as the text of the dialog's entries: parse_tolerance_entry
// must agree with strtod on the number the text starts with (cut to
// hundredths, rounded half up to tenths, held to 0 to 100), and
// parse_min_region_entry with parse_entry_value held to 1 or more.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "area_measure/core/area_core.h"
#include "area_measure/core/tolerance_settings.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

double plain_tolerance(const std::string &text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) number += text[i];
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    number += '.';
    ++i;
    for (int kept = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
      if (kept++ < 2) number += text[i];
  }
  if (!digits) return 0.0;
  const double v = std::strtod(number.c_str(), nullptr);
  if (!(v > 0)) return 0.0;
  if (v >= 100.0) return 100.0;
  // Hundredths as written (no more than two decimals were kept), rounded
  // half up to tenths.
  const double hundredths = std::round(v * 100.0);
  return std::floor((hundredths + 5.0) / 10.0) / 10.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  ToleranceSettings s{-7.0, -7};  // a sentinel no record holds
  if (decode_tolerance_record(data, size, &s)) {
    FUZZ_CHECK(size == kToleranceRecordBytes, "a record of %zu bytes was taken", size);
    FUZZ_CHECK(tolerance_settings_valid(s.tolerance, s.min_region), "invalid values were taken");
    std::uint8_t again[kToleranceRecordBytes];
    encode_tolerance_record(s, again);
    FUZZ_CHECK(std::memcmp(again, data, size) == 0, "the record does not write back the same");
    const double shown = dialog_tolerance(s.tolerance);
    FUZZ_CHECK(shown >= 0 && shown <= kDialogToleranceMax, "the dialog shows %g", shown);
  } else {
    FUZZ_CHECK(s.tolerance == -7.0 && s.min_region == -7, "a refused record changed the settings");
  }

  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();
  const double t = parse_tolerance_entry(text.c_str());
  const double want = plain_tolerance(text);
  FUZZ_CHECK(std::fabs(t - want) < 1e-9, "\"%s\": tolerance %.17g, expected %.17g", text.c_str(), t,
             want);
  const std::int32_t n = parse_min_region_entry(text.c_str());
  const std::int32_t plain = parse_entry_value(text.c_str());
  FUZZ_CHECK(n == (plain < 1 ? 1 : plain), "\"%s\": smallest region %d", text.c_str(), n);
  return 0;
}
