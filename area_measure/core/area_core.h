// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex: measures areas painted in the foreground colour on scanned maps
// and drawings, and converts the pixel count into an area on the ground from
// the scan resolution (dpi) and the map scale (1:N).
//
// This header holds the settings record the hosts keep between runs and the
// host-free core: conversion, readout text, entry parsing and the per-row
// match count. It includes no host header, so the same core runs behind the
// GIMP 2 and GIMP 3 adapters and the batch front-ends, and is built and
// tested without libgimp or GTK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Stored by the host under "Area" as exactly these 8 bytes, dpi first, in the
// machine's byte order.
struct AreaSettings {
  std::int32_t dpi = 300;      // scan resolution, dots per inch
  std::int32_t scale = 10000;  // N of the map scale 1:N
};
static_assert(sizeof(AreaSettings) == 8, "the stored record is 8 bytes");

// Key and length of the settings record in the host's data store.
inline constexpr char kSettingsKey[] = "Area";
inline constexpr std::size_t kSettingsBytes = sizeof(AreaSettings);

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

// A resolution read from a file, in dots per inch, as it is used: within
// 0.02 dpi of a whole number it is that whole number, since formats store
// it in other units and round (a PNG keeps whole pixels per metre, so 600
// dpi comes back as 599.9988 and 150 dpi as 150.0124); otherwise, and
// below 0.5, as it is.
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

// Counts the pixels of one row whose first three bytes are (r, g, b). `mask`
// holds one byte per pixel, non-zero for selected; null counts every pixel.
// bpp must be at least 3.
std::int64_t count_row_matches(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                               int bpp, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The same count in any pixel format, for hosts that hand over pixels in the
// layer's own format (GIMP 3: 8-, 16- and 32-bit integer, half, float,
// double). A pixel of `pixel_bytes` bytes counts when its first
// `colour_bytes` bytes (the colour channels, alpha after them and ignored)
// equal `target`'s, the foreground colour converted to that same format.
// `mask` is as for count_row_matches: one byte per pixel, non-zero for
// selected, or null for every pixel. Layouts other than 3 or 4 channels of
// 1, 2, 4 or 8 bytes are compared with a plain loop.
std::int64_t count_row_matches_format(const std::uint8_t *pixels, const std::uint8_t *mask,
                                      int width, int pixel_bytes, int colour_bytes,
                                      const std::uint8_t *target);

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
// up to 1.5e-7 from the plug-in's conversion. The bound is four times that and still 16 times below
// one 16-bit step (1/65535, about 1.5e-5), so no colour a user can tell apart in any precision
// counts as the foreground.
constexpr double kFloatMatchTolerance = 1.0 / (1 << 20);

// count_row_matches_format for pixels of `channels` colour channels of a
// floating-point type (alpha, if any, after them in the `pixel_bytes` of a
// pixel and ignored): a pixel counts when every colour channel equals
// `target`'s (the foreground in that format) or lies within
// kFloatMatchTolerance of it. A NaN matches nothing.
std::int64_t count_row_matches_float(const std::uint8_t *pixels, const std::uint8_t *mask,
                                     int width, int pixel_bytes, int channels, FloatSample type,
                                     const std::uint8_t *target);

// The three counts above that also say which pixels count: hits[j] is set
// to 1 for each pixel j that counts and to 0 for the others (all `width` of
// them, also where the layout is refused and 0 is returned), a row the
// region labelling takes as it is (region_labeller_add_flags, regions.h).
std::int64_t mark_row_matches(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                              int bpp, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                              std::uint8_t *hits);
std::int64_t mark_row_matches_format(const std::uint8_t *pixels, const std::uint8_t *mask,
                                     int width, int pixel_bytes, int colour_bytes,
                                     const std::uint8_t *target, std::uint8_t *hits);
std::int64_t mark_row_matches_float(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                                    int pixel_bytes, int channels, FloatSample type,
                                    const std::uint8_t *target, std::uint8_t *hits);

// The types a selection value can have in the host's own format.
enum class MaskValue { kU8, kU16, kU32, kHalf, kFloat, kDouble };

// Reads `width` selection values of type `type` (native byte order, any
// alignment) and writes 1 into selected[j] for each that is not 0, 0 for
// each that is: a partly selected pixel, however little, counts in full.
// Both zeros of the floating types are 0; a NaN is not.
void mask_row_selected(const void *mask, MaskValue type, int width, std::uint8_t *selected);

// True when each of `count` selection values of type `type` (native byte
// order, any alignment) selects its pixel in full: the type's largest value
// for the integers, exactly 1.0 for the floating types. True for none.
bool mask_values_full(const void *mask, MaskValue type, std::size_t count);

// The memory a strip of a layer and its selection may take.
constexpr std::size_t kStripMaxBytes = std::size_t{16} << 20;

// How many rows of tiles a reader of the strips below lets the host library's
// tile cache keep (GEGL's, in GIMP 3). Measured in GIMP 3.0.4 and 3.2.6 on
// 4096x4096 layers in tiles of 128 rows: three to five tile rows read
// fastest; two or six made the read of a float layer and its selection 1.3
// to 1.5 times slower, and 8-bit and 16-bit ones 1.3 times.
constexpr int kCachedTileRows = 4;

// Strips of whole rows for reading rows y1 to y2 (y2 excluded) from a host
// that keeps its pixels in tiles `tile_rows` high, their top edges at the
// multiples of tile_rows. Each strip lies within one row of tiles: all of
// it (cut only by y1 and y2) when `rows` rows of `row_bytes` fit in
// `max_bytes`, else the largest equal part of it that does (a divisor of
// tile_rows, down to one row), so that no tile is shared by two strips
// unless memory demands it. (GIMP 3 hands a layer and its selection over
// fastest this way: a tile row at a time, with kCachedTileRows, they took
// about two thirds of the time of strips of 256 rows from y1 at 8 and 16
// bits, and in float about as long, measured in 3.0.4 and 3.2.6.) The
// plan also gives the bound for the host library's tile cache while the
// strips are read: kCachedTileRows rows of tiles.
struct TileStrips {
  int y1 = 0, y2 = 0;
  int rows = 1;                   // the rows of a whole strip: a divisor of tile_rows
  int base = 0;                   // strip i ends where row base + (i + 1) * rows begins
  int count = 0;                  // strips
  std::uint64_t cache_bytes = 0;  // kCachedTileRows rows of tiles
};
TileStrips tile_strips(int y1, int y2, int tile_rows, std::size_t row_bytes, std::size_t max_bytes);

// The first row of strip i, and how many rows it has.
int tile_strip_top(const TileStrips &strips, int i);
int tile_strip_rows(const TileStrips &strips, int i);
