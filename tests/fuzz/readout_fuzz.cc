// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: metrivex's readout text for any settings and count. The
// input is read as dpi and scale (32-bit) and the count (64-bit), in the
// machine's byte order, zero-filled when short. Checked for every input:
// - no text at all exactly when dpi or scale is 0;
// - otherwise "<number> <unit>^2", the unit the one the scale calls for
//   (mm up to 1:10, m up to 1:100000, km above), the number a finite
//   decimal with exactly three places;
// - the number is the area, worked out here independently in long double,
//   to within the rounding of three places.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "area_measure/core/area_core.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The ground area in the unit `unit` names, from first principles: a pixel
// is (2.54 / dpi) cm square on paper, and 1 cm on paper is `scale` cm on
// the ground.
long double plain_area(std::int32_t dpi, std::int32_t scale, std::int64_t count,
                       const char **unit) {
  const long double side_cm = 2.54L / dpi * scale;  // one pixel on the ground
  long double per_pixel;
  if (scale <= 10) {
    *unit = "mm";
    per_pixel = (side_cm * 10) * (side_cm * 10);
  } else if (scale <= 100000) {
    *unit = "m";
    per_pixel = (side_cm / 100) * (side_cm / 100);
  } else {
    *unit = "km";
    per_pixel = (side_cm / 100000) * (side_cm / 100000);
  }
  return per_pixel * static_cast<long double>(count);
}

// True when s is an optional minus, one or more digits, a point and exactly
// three digits.
bool is_three_place_decimal(const std::string &s) {
  std::size_t i = s[0] == '-' ? 1 : 0;
  const std::size_t first_digit = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == first_digit || i + 4 != s.size() || s[i] != '.') return false;
  for (std::size_t k = i + 1; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::uint8_t bytes[16] = {0};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  AreaSettings settings;
  std::int64_t count;
  std::memcpy(&settings.dpi, bytes, 4);
  std::memcpy(&settings.scale, bytes + 4, 4);
  std::memcpy(&count, bytes + 8, 8);

  const std::optional<std::string> text = format_area_readout(settings, count);
  if (settings.dpi == 0 || settings.scale == 0) {
    FUZZ_CHECK(!text, "dpi %d scale %d: text \"%s\" where there should be none", settings.dpi,
               settings.scale, text->c_str());
    return 0;
  }
  FUZZ_CHECK(text.has_value(), "dpi %d scale %d count %lld: no text", settings.dpi, settings.scale,
             static_cast<long long>(count));

  const char *unit = nullptr;
  const long double area = plain_area(settings.dpi, settings.scale, count, &unit);
  const std::string suffix = std::string(" ") + unit + "^2";
  FUZZ_CHECK(text->size() > suffix.size() &&
                 text->compare(text->size() - suffix.size(), suffix.size(), suffix) == 0,
             "scale %d: \"%s\" does not end in \"%s\"", settings.scale, text->c_str(),
             suffix.c_str());
  const std::string number = text->substr(0, text->size() - suffix.size());
  FUZZ_CHECK(is_three_place_decimal(number), "\"%s\" is not a three-place decimal", text->c_str());

  // A double carries about 16 significant digits, and the text rounds to
  // 0.001: allow both.
  const long double shown = std::strtold(number.c_str(), nullptr);
  const long double tolerance = 0.0005L + std::fabs(area) * 1e-12L;
  FUZZ_CHECK(std::fabs(shown - area) <= tolerance,
             "dpi %d scale %d count %lld: \"%s\", expected about %.6Lf", settings.dpi,
             settings.scale, static_cast<long long>(count), text->c_str(), area);
  return 0;
}
