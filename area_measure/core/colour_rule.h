// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's colour tolerance: which legend colour, if any, a pixel of a
// scan belongs to when its colour need not be exact.
//
// The difference between two colours is CIEDE2000 (kL = kC = kH = 1) on
// CIELAB computed from sRGB: the IEC 61966-2-1 transfer curve, its
// four-decimal matrix, and the white that matrix gives for R = G = B = 1
// (0.9505, 1.0000, 1.0890), so that every grey has a* = b* = 0. With a
// tolerance T > 0 a pixel belongs to the nearest legend colour whose
// difference to it is at most T, on a tie to the first given, and to none
// when every colour is farther than T. With T = 0 it belongs to the first
// colour whose sRGB value equals its own: the exact rule.
//
// The rule is worked out once per distinct colour, not once per pixel: a
// ColourRule remembers the answer for each 8-bit colour it has met (a table
// of one byte per 24-bit colour, filled as colours turn up) and, for
// high-precision pixels, the answers for the colours met most recently. A
// ColourRule is therefore used by one thread at a time. Host-free: the
// dialogs, the procedures and the batch engine share it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A colour in CIELAB.
struct Lab {
  double l = 0, a = 0, b = 0;
};

// The IEC 61966-2-1 decoding of one sRGB value (0 to 1 for the colours of
// the sRGB gamut; values beyond are taken as they are, the linear segment
// below 0) into linear light.
double srgb_to_linear(double v);

// CIELAB of a colour given by its sRGB values (as stored in an 8-bit
// image divided by 255, or a 16-bit one by 65535). Greys give a* = b* = 0
// exactly.
Lab lab_from_srgb(double r, double g, double b);

// The CIEDE2000 difference between two colours, kL = kC = kH = 1.
double ciede2000(const Lab &x, const Lab &y);

// A lower bound of ciede2000(x, y) that needs no trigonometry: the
// lightness term as it is, the chroma and hue terms together by the
// colours' distance in CIEDE2000's a'b' plane over the larger of their
// weights, less what the rotation term can take away. The rule skips the
// legend colours whose bound already exceeds the difference it has.
double ciede2000_floor(const Lab &x, const Lab &y);

// The most legend colours a rule takes.
constexpr int kRuleMaxColours = 254;

// One colour's answer in the high-precision cache: the pixel's samples as
// they were read (a float's bits, or a 16-bit value), which kind of sample
// they were, and the class.
struct ColourRuleCacheEntry {
  std::uint32_t key[3] = {0, 0, 0};
  std::uint8_t kind = 0;  // 0: empty; 1: float; 2: 16-bit
  std::uint8_t class_id = 0;
};

// Frees the 8-bit table, which comes from calloc so that the pages of
// colours that never turn up are never touched.
struct ColourRuleFree {
  void operator()(std::uint8_t *p) const;
};

// A rule over up to kRuleMaxColours legend colours. Set it up with
// colour_rule_start; the fields below `tolerance` are its memory.
struct ColourRule {
  double tolerance = 0;
  int n_colours = 0;
  std::vector<double> srgb;  // the legend colours' sRGB values, 3 a colour
  std::vector<Lab> lab;      // and their CIELAB

  // Per 24-bit colour: 0 not worked out yet, else the class + 1 (class 0
  // is no colour). Allocated at the first 8-bit row, zero pages untouched
  // until a colour in them turns up.
  std::unique_ptr<std::uint8_t, ColourRuleFree> memo;
  std::vector<ColourRuleCacheEntry> cache;  // high precision, by hash
};

// Sets up `rule` for `n` legend colours (3 sRGB values each, 0 to 1, one
// after another in `srgb`) and tolerance T (>= 0). False, with the rule
// left with no colours, when n is below 1 or above kRuleMaxColours, T is
// negative or not finite, or a value is not finite.
bool colour_rule_start(ColourRule &rule, const double *srgb, int n, double tolerance);

// The same for legend colours of 8 bits a channel (3 bytes each): colour
// (r, g, b) is the sRGB value (r / 255, g / 255, b / 255).
bool colour_rule_start8(ColourRule &rule, const std::uint8_t *rgb, int n, double tolerance);

// The class of one colour given by its sRGB values: k + 1 when it belongs
// to legend colour k, 0 when to none. Not cached.
std::uint32_t colour_rule_class(const ColourRule &rule, double r, double g, double b);

// The same for an 8-bit colour, remembered in the rule's table.
std::uint32_t colour_rule_class8(ColourRule &rule, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Sorts one row of 8-bit pixels into classes. A pixel is `pixel_bytes`
// bytes; its colour is its first 3 bytes (RGB) when colour_bytes is 3, or
// its first byte as a grey (R = G = B) when colour_bytes is 1; the bytes
// after it (alpha) are not looked at. `mask`, when not null, holds a byte
// per pixel, 0 for one not selected, whose class is then 0. classes[j] gets
// pixel j's class; counts, when not null, has counts[k] grow by the pixels
// of class k + 1. Returns the pixels of any class. A layout other than
// colour_bytes 1 or 3 and pixel_bytes >= colour_bytes gives class 0 for
// every pixel.
std::int64_t colour_rule_classify_row8(ColourRule &rule, const std::uint8_t *pixels,
                                       const std::uint8_t *mask, int width, int pixel_bytes,
                                       int colour_bytes, std::uint32_t *classes,
                                       std::int64_t *counts);

// The same for 16-bit samples (native byte order, `pixel_samples` samples
// a pixel): a sample v is the sRGB value v / 65535.
std::int64_t colour_rule_classify_row16(ColourRule &rule, const std::uint16_t *pixels,
                                        const std::uint8_t *mask, int width, int pixel_samples,
                                        int colour_samples, std::uint32_t *classes,
                                        std::int64_t *counts);

// The same for sRGB values as floats (the non-linear R'G'B' of a 16-bit,
// half or float layer, converted to float), `pixel_floats` floats a pixel,
// colour_floats 3 (RGB) or 1 (grey). A NaN channel belongs to no colour.
std::int64_t colour_rule_classify_row_float(ColourRule &rule, const float *pixels,
                                            const std::uint8_t *mask, int width, int pixel_floats,
                                            int colour_floats, std::uint32_t *classes,
                                            std::int64_t *counts);

// Flags for the single-colour count of the dialogs: hits[j] is 1 where
// classes[j] is not 0, else 0. Returns how many are 1.
std::int64_t colour_rule_flags(const std::uint32_t *classes, int width, std::uint8_t *hits);
