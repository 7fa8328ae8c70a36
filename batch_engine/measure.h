// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex-area's measuring in the direct engine: the pixels of several
// colours counted in one read of a file, optionally split into regions by
// metrivex's labelling (area_measure/core/regions.h), and the CSV rows the
// front-end prints for them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "area_measure/core/area_core.h"
#include "area_measure/core/regions.h"
#include "batch_engine/image_io.h"

using Rgb = std::array<std::uint8_t, 3>;

// What one colour came to in one file.
struct ColourMeasure {
  std::int64_t pixels = 0;
  std::vector<RegionStats> regions;  // with regions asked for: in raster order
};

// Which pixels count, beyond the colours themselves.
struct MeasureRule {
  // 0: a pixel counts for a colour when it is exactly that colour. Above 0:
  // for the nearest colour within this CIEDE2000 difference
  // (area_measure/core/colour_rule.h).
  double tolerance = 0;
  // Regions of a colour (its pixels joined through their 8 neighbours) of
  // fewer pixels than this do not count at all.
  std::int64_t min_region = 1;
};

// Reads `in` once, top to bottom in strips, and counts for each of
// `colours` (in that order; a colour given twice is counted once and
// reported twice) the pixels that are that colour's under `rule`, alpha
// ignored; with `regions`, also labels them. A grey pixel v has the colour
// (v, v, v), so with tolerance 0 a grey image holds only greys; 16-bit
// samples are compared with the colour in 16 bits (v * 257), as GIMP
// converts the foreground colour to the layer's format. Other sample types
// are not measured. `why` says what went wrong when it returns false (the
// input also turns out damaged while it is read).
bool measure_colours(const Opened &in, const std::vector<Rgb> &colours, bool regions,
                     const MeasureRule &rule, std::vector<ColourMeasure> *out, std::string *why);

// The resolution a measurement uses, in dots per inch, across and down.
struct Resolution {
  double x = 0, y = 0;
};

// The dpi column: "300", "76.2", or "300x600" when across and down differ.
std::string format_dpi(const Resolution &dpi);

// A CSV field: as it is, or in double quotes (quotes inside doubled) when
// it holds a comma, a double quote or a line break (RFC 4180).
std::string csv_field(const std::string &text);

// "#rrggbb", lower case.
std::string colour_name(const Rgb &c);

// An area as the CSV rows and, with a unit asked for, the text lines give
// it: three decimals in the unit the scale picks (as the Metrivex dialog
// shows it), four in a unit asked for.
std::string format_area(double area, AreaUnit unit);

// The CSV rows for one file (without the header): one per colour, or one
// per region of each colour with `regions`, the areas in `unit`. `name` is
// the file as given.
std::string csv_rows(const std::string &name, const std::vector<Rgb> &colours,
                     const std::vector<ColourMeasure> &measures, const Resolution &dpi,
                     std::int32_t scale, bool regions, AreaUnit unit);

// The two headers.
extern const char kCsvHeader[];
extern const char kRegionsHeader[];
