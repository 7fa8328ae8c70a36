// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex: the DPI the dialog's "From image" button puts into its entry,
// worked out from the resolution an image stores. Host-free, so both
// dialogs share the rule and it is tested without GIMP.
#pragma once

#include <cstdint>
#include <string>

struct DpiFromImage {
  enum class Outcome {
    kWhole,     // the resolution is a whole number of dpi (or within the tolerance)
    kRounded,   // a fractional resolution, rounded to the nearest whole dpi
    kDiffers,   // across and down differ: no single DPI gives the pixel's area
    kUnusable,  // not a number, or no whole dpi of at least 1 fits an entry
  };
  Outcome outcome = Outcome::kUnusable;
  std::int32_t dpi = 0;  // for the entry; only for kWhole and kRounded
  double across = 0.0;   // the image's horizontal resolution, as given
  double down = 0.0;     // and its vertical one
};

// The rule: each direction is taken as snap_resolution (area_core.h) has
// it, a whole number when it lies within kResolutionSnap of one other than
// 0. When the two then differ by more than kResolutionSnap, a pixel is not
// square and one DPI cannot give its area (kDiffers). Otherwise the DPI is their mean, rounded to
// the nearest whole number (halves up); kRounded says it was not whole. A result below 1 or above
// the largest signed 32-bit value is kUnusable.
DpiFromImage dpi_from_resolution(double across, double down);

// The line the dialog shows beside the button after it was pressed: empty
// for kWhole (the entry shows it all), otherwise what was done and why, with
// the image's figures, e.g. "Image: 96.3 dpi, rounded to 96".
std::string dpi_from_image_note(const DpiFromImage &from);
