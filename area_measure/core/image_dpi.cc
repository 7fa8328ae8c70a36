// SPDX-License-Identifier: GPL-3.0-or-later
// The "From image" rule of metrivex's dialog: see image_dpi.h.
#include "area_measure/core/image_dpi.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

double snapped(double dpi) {
  const double whole = std::round(dpi);
  return std::fabs(dpi - whole) <= kWholeDpiTolerance ? whole : dpi;
}

// A resolution as a person reads it: up to three decimals, without
// trailing zeros ("300", "96.3", "299.999").
std::string figure(double dpi) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", dpi);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

}  // namespace

DpiFromImage dpi_from_resolution(double across, double down) {
  DpiFromImage from;
  from.across = across;
  from.down = down;
  if (!std::isfinite(across) || !std::isfinite(down)) return from;
  const double x = snapped(across);
  const double y = snapped(down);
  if (std::fabs(x - y) > kWholeDpiTolerance) {
    from.outcome = DpiFromImage::Outcome::Differs;
    return from;
  }
  const double mean = (x + y) / 2.0;
  const double whole = std::floor(mean + 0.5);
  if (!(whole >= 1.0) || whole > std::numeric_limits<std::int32_t>::max()) return from;
  from.dpi = static_cast<std::int32_t>(whole);
  from.outcome = (x == whole && y == whole) ? DpiFromImage::Outcome::Whole
                                            : DpiFromImage::Outcome::Rounded;
  return from;
}

std::string dpi_from_image_note(const DpiFromImage &from) {
  switch (from.outcome) {
    case DpiFromImage::Outcome::Whole:
      return "";
    case DpiFromImage::Outcome::Rounded: {
      const std::string shown = from.across == from.down
                                    ? figure(from.across)
                                    : figure(from.across) + " x " + figure(from.down);
      return "Image: " + shown + " dpi, rounded to " + std::to_string(from.dpi);
    }
    case DpiFromImage::Outcome::Differs:
      return "Image: " + figure(from.across) + " dpi across, " + figure(from.down) +
             " down; pixels not square, DPI unchanged";
    case DpiFromImage::Outcome::Unusable:
      break;
  }
  if (std::isfinite(from.across) && std::isfinite(from.down) && from.across == from.down)
    return "Image: " + figure(from.across) + " dpi, no whole DPI; DPI unchanged";
  return "Image resolution unusable; DPI unchanged";
}
