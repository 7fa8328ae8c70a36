// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex: measures areas painted in the foreground colour on scanned maps
// and drawings, and converts the pixel count into an area on the ground from
// the scan resolution (dpi) and the map scale (1:N).
//
// This header holds the settings the hosts keep between runs and the
// host-free core: conversion, readout text, entry parsing and the per-row
// match count. It includes no host header, so the same core runs behind the
// GIMP 2 and GIMP 3 adapters and the batch front-ends, and is built and
// tested without libgimp or GTK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The settings of a measurement, which each host keeps between runs in a
// record of its own (the GIMP 2 adapter's metrivex.h, the GIMP 3 one's
// run.cc).
struct AreaSettings {
  std::int32_t dpi = 300;      // scan resolution, dots per inch
  std::int32_t scale = 10000;  // N of the map scale 1:N
};

// ---- Host-free core (area_core.cc) ----------------------------------------

// The area covered by `count` pixels scanned at `dpi` on a map of scale
// 1:`scale`, in the unit area_unit_suffix(scale) names: square millimetres
// for scale <= 10, square metres up to 100000, square kilometres above.
// dpi 0 gives a non-finite value.
double area_in_units(std::int32_t dpi, std::int32_t scale, std::int64_t count);

// The same for a scan whose horizontal and vertical resolutions differ (and
// need not be whole numbers): a pixel covers 1/dpi_x by 1/dpi_y inches.
// area_in_units(d, s, n) is area_in_units_xy(d, d, s, n), to the last bit.
double area_in_units_xy(double dpi_x, double dpi_y, std::int32_t scale, std::int64_t count);

// A resolution an image stores, in dots per inch, as it is used (by the
// batch commands and the dialog's "From image"): within kResolutionSnap
// of a whole number it is that whole number, since formats store it in
// other units and round (a PNG keeps whole pixels per metre, so 600 dpi
// comes back as 599.9988 and 150 dpi as 150.0124); otherwise as it is. It
// never becomes 0, which would be no resolution at all: 0.01 stays 0.01.
inline constexpr double kResolutionSnap = 0.02;
double snap_resolution(double dpi);

// "mm", "m" or "km", on the same thresholds as area_in_units.
const char *area_unit_suffix(std::int32_t scale);

// The unit an area is given in: the one the scale picks (area_unit_suffix),
// or one asked for.
enum class AreaUnit {
  kByScale,
  kSquareMillimetre,
  kSquareMetre,
  kHectare,
  kSquareKilometre,
  kAcre
};

// Square metres in a hectare and in an (international) acre.
inline constexpr double kSquareMetresPerHectare = 10000;
inline constexpr double kSquareMetresPerAcre = 4046.8564224;

// Reads a unit's name as a command line gives it: "mm2", "m2", "ha", "km2"
// or "acre". False, and *unit untouched, for anything else.
bool parse_area_unit(const char *text, AreaUnit *unit);

// The unit as output names it: "mm^2", "m^2", "ha", "km^2" or "acre"; for
// ByScale, area_unit_suffix(scale) followed by "^2".
std::string area_unit_label(AreaUnit unit, std::int32_t scale);

// area_in_units_xy in `unit`; for ByScale exactly area_in_units_xy.
double area_in_unit(double dpi_x, double dpi_y, std::int32_t scale, std::int64_t count,
                    AreaUnit unit);

// The dialog's readout, "%.3f %s^2" of the area and its unit, or nothing when
// dpi or scale is 0 (the readout then keeps its previous text).
std::optional<std::string> format_area_readout(const AreaSettings &settings, std::int64_t count);

// The procedure's integer result for an area: truncated toward zero, or -1
// when the area is not finite or does not fit in a signed 32-bit integer.
std::int32_t area_result(double area);

// Reads an entry's text the way atol does (leading blanks, optional sign,
// digits up to the first other character, 0 when there are none), saturating
// at the limits of a signed 32-bit field instead of wrapping.
std::int32_t parse_entry_value(const char *text);

// The floating-point sample types of a host's pixel formats.
enum class FloatSample { kHalf, kFloat, kDouble };

// How far a floating-point colour channel may lie from the converted
// foreground and still count: 2^-20 (about 9.5e-7) of the value, or of 1
// for values below 1. babl converts one colour to float by paths it picks
// per process by speed within its error tolerance, so the host's fill and
// the plug-in's own conversion of the same colour can differ in the last
// bits: measured with babl 0.1.114 (GIMP 3.0.4), up to 2.4e-7 for
// "RGBA float" and for "RGBA double" (converted through float), nothing
// for half or 32-bit integer; in GIMP, edit-filled float and double layers
// up to 1.5e-7 from the plug-in's conversion. The bound is four times that
// and still 16 times below one 16-bit step (1/65535, about 1.5e-5), so no
// colour a user can tell apart in any precision counts as the foreground.
constexpr double kFloatMatchTolerance = 1.0 / (1 << 20);

// The pixels of a row as count_row_matches reads them: `pixel_bytes` bytes
// a pixel, of which the first `colour_bytes` are the colour channels (alpha,
// if any, after them and ignored). Without `floating` the channels are
// integers of any size (8-bit RGB in GIMP 2.10; 8-, 16- and 32-bit
// integers in GIMP 3 and the batch engine), compared byte for byte; with
// it, samples of that type, each of which matches when it equals the
// target's or lies within kFloatMatchTolerance of it (a NaN matches
// nothing).
struct PixelLayout {
  int pixel_bytes = 0;
  int colour_bytes = 0;
  std::optional<FloatSample> floating;
};

// The match of one row against one colour: counts the pixels of the row
// whose colour is `target`'s (the foreground converted to the row's own
// format, `layout.colour_bytes` bytes). `mask` holds one byte per pixel,
// non-zero for selected; null selects every pixel. With `hits` (not null),
// hits[j] is also set to 1 for each pixel j that counts and to 0 for the
// others (all `width` of them, also where the layout is refused and 0 is
// returned), a row the region labelling takes as it is
// (region_labeller_add_flags, regions.h). A layout whose pixel is smaller
// than its colour, or a floating one of no whole number of samples (or
// more than 16), counts nothing.
std::int64_t count_row_matches(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                               const PixelLayout &layout, const std::uint8_t *target,
                               std::uint8_t *hits = nullptr);

// The types a selection value can have in the host's own format.
enum class MaskValue { kU8, kU16, kU32, kHalf, kFloat, kDouble };

// Reads `width` selection values of type `type` (native byte order, any
// alignment) and writes 1 into selected[j] for each that is not 0, 0 for
// each that is: a partly selected pixel, however little, counts in full.
// Both zeros of the floating types are 0; a NaN is not.
void mask_row_selected(const void *mask, MaskValue type, int width, std::uint8_t *selected);
