// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's tolerance record, the check of a script's values and the
// dialog's entry parsing. See tolerance_settings.h.
#include "area_measure/core/tolerance_settings.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "area_measure/core/area_core.h"

namespace {

// Lowest byte first, by shifting, so the record is the same on hosts of either byte order: 0x0102
// in two bytes becomes 02 01. At most 8 bytes, since a shift by 64 is undefined.
void put_le(std::uint8_t *p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t get_le(const std::uint8_t *p, int bytes) {
  std::uint64_t v = 0;
  // Widened before the shift, because a plain int cannot be shifted by 32 or more.
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

// Layout: version in bytes 0 to 3, the tolerance's bit pattern in 4 to 11, min_region in 12 to 15.
// Values are not checked here; decode_tolerance_record refuses invalid ones.
void encode_tolerance_record(const ToleranceSettings &settings,
                             std::uint8_t record[kToleranceRecordBytes]) {
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof settings.tolerance, "an IEEE double");
  std::memcpy(&bits, &settings.tolerance, sizeof bits);
  put_le(record, kToleranceRecordVersion, 4);
  put_le(record + 4, bits, 8);
  put_le(record + 12, static_cast<std::uint32_t>(settings.min_region), 4);
}

bool decode_tolerance_record(const std::uint8_t *data, std::size_t size,
                             ToleranceSettings *settings) {
  // The size test precedes get_le, which reads without any bounds of its own.
  if (data == nullptr || size != kToleranceRecordBytes ||
      get_le(data, 4) != kToleranceRecordVersion)
    return false;
  const std::uint64_t bits = get_le(data + 4, 8);
  double tolerance = 0.0;
  std::memcpy(&tolerance, &bits, sizeof tolerance);
  const auto min_region =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(get_le(data + 12, 4)));
  // Checked in locals first, so a refused record leaves *settings as it was. Stored bytes ff ff ff
  // ff come back as -1 and fail here.
  if (!tolerance_settings_valid(tolerance, min_region)) return false;
  settings->tolerance = tolerance;
  settings->min_region = min_region;
  return true;
}

// min_region is taken as 64 bits so that a value too large for the 32-bit field is refused rather
// than wrapped.
bool tolerance_settings_valid(double tolerance, std::int64_t min_region) {
  return std::isfinite(tolerance) && tolerance >= 0.0 && min_region >= 1 &&
         min_region <= std::numeric_limits<std::int32_t>::max();
}

double dialog_tolerance(double tolerance) {
  if (!(tolerance > 0.0)) return 0.0;  // NaN too
  // Infinity ends here too, before the multiplication.
  if (tolerance >= kDialogToleranceMax) return kDialogToleranceMax;
  return std::round(tolerance * 10.0) / 10.0;
}

// Reading stops at the first character that does not fit, so "2.5 px" gives 2.5.
double parse_tolerance_entry(const char *text) {
  if (text == nullptr) return 0.0;
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // Whole part and up to two decimals, enough to round to one; digits past
  // the field's largest value only keep it there.
  double whole = 0.0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    digits = true;
    if (whole <= kDialogToleranceMax) whole = whole * 10.0 + (*p - '0');
  }
  int hundredths = 0;
  if (*p == '.' || *p == ',') {
    ++p;
    // place runs 10, 1, 0, so later decimals are consumed but add nothing: "2.249" gives 24
    // hundredths and ends as 2.2.
    for (int place = 10; *p >= '0' && *p <= '9'; ++p, place /= 10) {
      digits = true;
      hundredths += (*p - '0') * place;
    }
  }
  // A lone "." or "+" has no digits and gives 0, as does "-3".
  if (!digits || negative) return 0.0;
  // Rounded in whole hundredths, so that 2.25 is 2.3 as a person rounds it.
  const double in_hundredths = whole * 100.0 + hundredths;
  return dialog_tolerance(std::floor((in_hundredths + 5.0) / 10.0) / 10.0);
}

std::int32_t parse_min_region_entry(const char *text) {
  const std::int32_t n = parse_entry_value(text);
  // Keeps the result within what tolerance_settings_valid accepts, whose smallest region is 1.
  return n < 1 ? 1 : n;
}
