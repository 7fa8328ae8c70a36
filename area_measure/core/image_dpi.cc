// SPDX-License-Identifier: GPL-3.0-or-later
// The "From image" rule of metrivex's dialog: see image_dpi.h.
#include "area_measure/core/image_dpi.h"

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "area_measure/core/area_core.h"
#include "intl/vex_intl.h"

namespace {

// A resolution as a person reads it: up to three decimals, without
// trailing zeros ("300", "96.3", "299.999"), with the decimal point of the
// user's numbers (LC_NUMERIC: "96,3" in German), which printf writes.
std::string figure(double dpi) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", dpi);
  std::string s = text;
  const char *point = std::localeconv()->decimal_point;
  // The separator is looked up in the same locale snprintf wrote with. Without one in the text
  // nothing is trimmed, so the zeros of a whole number stay.
  const std::size_t at = point != nullptr && *point != '\0' ? s.find(point) : std::string::npos;
  if (at != std::string::npos) {
    while (s.size() > at + std::strlen(point) && s.back() == '0') s.pop_back();
    // When only zeros followed the separator, it goes too: "300.000" becomes "300." and then
    // "300", while "96.300" stops at "96.3".
    if (s.size() == at + std::strlen(point)) s.resize(at);
  }
  return s;
}

std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));

// printf into a string, for the notes' translated formats (which may put
// their figures in another order with %1$s, %2$s).
std::string formatted(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  // The extra byte is the string's own terminator, where vsnprintf writes its null. A zero or
  // negative length skips this and gives an empty string.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace

// The raw values are stored for the note, while the decision rests on the snapped ones. Early
// returns leave the outcome as constructed unless they set it.
DpiFromImage dpi_from_resolution(double across, double down) {
  DpiFromImage from;
  from.across = across;
  from.down = down;
  if (!std::isfinite(across) || !std::isfinite(down)) return from;
  const double x = snap_resolution(across);
  const double y = snap_resolution(down);
  if (std::fabs(x - y) > kResolutionSnap) {
    from.outcome = DpiFromImage::Outcome::kDiffers;
    return from;
  }
  const double mean = (x + y) / 2.0;
  const double whole = std::floor(mean + 0.5);
  // Checked before the cast, which is undefined outside the int32 range. A mean of 0.4 rounds to 0
  // and is turned away here.
  if (!(whole >= 1.0) || whole > std::numeric_limits<std::int32_t>::max()) return from;
  from.dpi = static_cast<std::int32_t>(whole);
  // Both snapped values must equal the whole number: 96.3 on both axes gives 96 and kRounded.
  from.outcome =
      (x == whole && y == whole) ? DpiFromImage::Outcome::kWhole : DpiFromImage::Outcome::kRounded;
  return from;
}

std::string dpi_from_image_note(const DpiFromImage &from) {
  switch (from.outcome) {
    case DpiFromImage::Outcome::kWhole:
      return "";
    case DpiFromImage::Outcome::kRounded: {
      // Raw values are compared exactly, so axes that passed as one resolution but differ slightly
      // are both shown.
      const std::string shown = from.across == from.down
                                    ? figure(from.across)
                                    : figure(from.across) + " x " + figure(from.down);
      // The number is passed as text because the format takes only %s. The temporary strings live
      // until the call returns, which keeps their c_str pointers valid.
      return formatted(_("Image: %s dpi, rounded to %s"), shown.c_str(),
                       std::to_string(from.dpi).c_str());
    }
    case DpiFromImage::Outcome::kDiffers:
      return formatted(_("Image: %s dpi across, %s down; pixels not square, DPI unchanged"),
                       figure(from.across).c_str(), figure(from.down).c_str());
    case DpiFromImage::Outcome::kUnusable:
      break;
  }
  // A single figure is shown only when it is finite and holds for both axes; anything else gets
  // the general message.
  if (std::isfinite(from.across) && std::isfinite(from.down) && from.across == from.down)
    return formatted(_("Image: %s dpi, no whole DPI; DPI unchanged"), figure(from.across).c_str());
  return _("Image resolution unusable; DPI unchanged");
}
