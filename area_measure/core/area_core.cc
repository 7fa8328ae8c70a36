// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's host-free core: pixel count to ground area, the readout text,
// the entry parsing and the per-row match count. No libgimp, no GTK+.
#include "area_measure/core/area_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr double kMillimetreScaleLimit = 10;  // 1:10 and larger: mm^2
constexpr double kMetreScaleLimit = 100000;   // up to 1:100000: m^2
constexpr double kCentimetresPerMetre = 100;
constexpr double kCentimetresPerKilometre = 100000;
constexpr double kSquareMillimetresPerSquareCentimetre = 100;

}  // namespace

double area_in_units(std::int32_t dpi, std::int32_t scale, std::int64_t count) {
  return area_in_units_xy(dpi, dpi, scale, count);
}

double area_in_units_xy(double dpi_x, double dpi_y, std::int32_t scale, std::int64_t count) {
  const double dots_per_cm_x = dpi_x / kCentimetresPerInch;
  const double dots_per_cm_y = dpi_y / kCentimetresPerInch;
  const double paper_cm2 = static_cast<double>(count) / (dots_per_cm_x * dots_per_cm_y);
  const double s = scale;
  double factor;
  if (s <= kMillimetreScaleLimit) {
    // 1 cm on paper is s cm = 10 s mm on the ground.
    factor = kSquareMillimetresPerSquareCentimetre * s * s;
  } else if (s <= kMetreScaleLimit) {
    const double m = s / kCentimetresPerMetre;
    factor = m * m;
  } else {
    const double km = s / kCentimetresPerKilometre;
    factor = km * km;
  }
  return paper_cm2 * factor;
}

double snap_resolution(double dpi) {
  const double whole = std::round(dpi);
  return whole != 0 && std::fabs(dpi - whole) <= kResolutionSnap ? whole : dpi;
}

const char *area_unit_suffix(std::int32_t scale) {
  if (scale <= kMillimetreScaleLimit) return "mm";
  if (scale <= kMetreScaleLimit) return "m";
  return "km";
}

bool parse_area_unit(const char *text, AreaUnit *unit) {
  static const struct {
    const char *name;
    AreaUnit unit;
  } kNames[] = {{"mm2", AreaUnit::kSquareMillimetre},
                {"m2", AreaUnit::kSquareMetre},
                {"ha", AreaUnit::kHectare},
                {"km2", AreaUnit::kSquareKilometre},
                {"acre", AreaUnit::kAcre}};
  if (text == nullptr) return false;
  for (const auto &n : kNames)
    if (std::strcmp(text, n.name) == 0) {
      *unit = n.unit;
      return true;
    }
  return false;
}

std::string area_unit_label(AreaUnit unit, std::int32_t scale) {
  switch (unit) {
    case AreaUnit::kByScale:
      break;
    case AreaUnit::kSquareMillimetre:
      return "mm^2";
    case AreaUnit::kSquareMetre:
      return "m^2";
    case AreaUnit::kHectare:
      return "ha";
    case AreaUnit::kSquareKilometre:
      return "km^2";
    case AreaUnit::kAcre:
      return "acre";
  }
  return std::string(area_unit_suffix(scale)) + "^2";
}

double area_in_unit(double dpi_x, double dpi_y, std::int32_t scale, std::int64_t count,
                    AreaUnit unit) {
  if (unit == AreaUnit::kByScale) return area_in_units_xy(dpi_x, dpi_y, scale, count);
  // 1 cm on paper is scale / 100 m on the ground.
  const double paper_cm2 =
      static_cast<double>(count) / ((dpi_x / kCentimetresPerInch) * (dpi_y / kCentimetresPerInch));
  const double m = static_cast<double>(scale) / kCentimetresPerMetre;
  const double m2 = paper_cm2 * m * m;
  switch (unit) {
    case AreaUnit::kSquareMillimetre:
      return m2 * 1e6;
    case AreaUnit::kHectare:
      return m2 / kSquareMetresPerHectare;
    case AreaUnit::kSquareKilometre:
      return m2 / 1e6;
    case AreaUnit::kAcre:
      return m2 / kSquareMetresPerAcre;
    case AreaUnit::kByScale:
    case AreaUnit::kSquareMetre:
      break;
  }
  return m2;
}

std::optional<std::string> format_area_readout(const AreaSettings &settings, std::int64_t count) {
  if (settings.dpi == 0 || settings.scale == 0) return std::nullopt;
  const double area = area_in_units(settings.dpi, settings.scale, count);
  const char *unit = area_unit_suffix(settings.scale);
  // "%.3f" puts no bound on the digits before the point: measure first.
  const int n = std::snprintf(nullptr, 0, "%.3f %s^2", area, unit);
  std::string text(static_cast<std::size_t>(n), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.3f %s^2", area, unit);
  return text;
}

std::int32_t area_result(double area) {
  if (!std::isfinite(area)) return -1;
  const double t = std::trunc(area);
  if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max())
    return -1;
  return static_cast<std::int32_t>(t);
}

std::int32_t parse_entry_value(const char *text) {
  if (text == nullptr) return 0;
  const char *p = text;
  // The blanks isspace knows in the C locale, as atol skips them.
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // The magnitude stops growing once past the largest one the field can
  // take (2^31 for the negative limit), so any number of digits is safe.
  constexpr std::uint64_t kCap = std::uint64_t{1} << 31;
  std::uint64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (magnitude <= kCap) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  }
  if (negative)
    return magnitude >= kCap ? std::numeric_limits<std::int32_t>::min()
                             : -static_cast<std::int32_t>(magnitude);
  return magnitude >= kCap ? std::numeric_limits<std::int32_t>::max()
                           : static_cast<std::int32_t>(magnitude);
}

namespace {

// One row, pixel size and mask presence fixed at compile time so the loop
// body is a handful of compares with no branch the vectoriser has to keep.
// A row holds fewer than 2^31 pixels, so a 32-bit tally per row suffices.
// With Mark, hits[j] is also set to 1 for each pixel that counts, 0 for the
// others.
template <int Bpp, bool Masked, bool Mark>
std::int64_t count_row(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                       std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t *hits) {
  // Each pixel is compared as one 32-bit word with the byte after its colour
  // masked off (alpha for RGBA, the next pixel's red for RGB). The last RGB
  // pixel has no byte after it in the row, so it is compared bytewise.
  const std::uint8_t target_bytes[4] = {r, g, b, 0};
  const std::uint8_t keep_bytes[4] = {0xff, 0xff, 0xff, 0};
  std::uint32_t target, keep;
  std::memcpy(&target, target_bytes, 4);
  std::memcpy(&keep, keep_bytes, 4);
  const int words = Bpp == 4 ? width : width - 1;
  std::uint32_t n = 0;
  for (int j = 0; j < words; ++j) {
    std::uint32_t v;
    std::memcpy(&v, pixels + Bpp * j, 4);
    std::uint32_t hit = ((v ^ target) & keep) == 0;
    if constexpr (Masked) hit &= mask[j] != 0;
    if constexpr (Mark) hits[j] = static_cast<std::uint8_t>(hit);
    n += hit;
  }
  if constexpr (Bpp == 3) {
    if (width <= 0) return n;
    const int j = width - 1;
    const std::uint8_t *p = pixels + 3 * j;
    const bool hit = (!Masked || mask[j] != 0) && p[0] == r && p[1] == g && p[2] == b;
    if constexpr (Mark) hits[j] = hit;
    n += hit;
  }
  return n;
}

// Any other pixel size of at least 3 bytes, stride chosen at run time.
std::int64_t count_row_any(const std::uint8_t *pixels, const std::uint8_t *mask, int width, int bpp,
                           std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t *hits) {
  std::int64_t n = 0;
  for (int j = 0; j < width; ++j) {
    const std::uint8_t *p = pixels + static_cast<std::ptrdiff_t>(bpp) * j;
    const bool hit = (mask == nullptr || mask[j] != 0) && p[0] == r && p[1] == g && p[2] == b;
    if (hits != nullptr) hits[j] = hit;
    n += hit;
  }
  return n;
}

template <bool Mark>
std::int64_t count_row_rgb(const std::uint8_t *pixels, const std::uint8_t *mask, int width, int bpp,
                           std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t *hits) {
  if (width <= 0) return 0;
  if (bpp < 3) {
    if constexpr (Mark) std::memset(hits, 0, static_cast<std::size_t>(width));
    return 0;
  }
  if (bpp == 3)
    return mask ? count_row<3, true, Mark>(pixels, mask, width, r, g, b, hits)
                : count_row<3, false, Mark>(pixels, mask, width, r, g, b, hits);
  if (bpp == 4)
    return mask ? count_row<4, true, Mark>(pixels, mask, width, r, g, b, hits)
                : count_row<4, false, Mark>(pixels, mask, width, r, g, b, hits);
  return count_row_any(pixels, mask, width, bpp, r, g, b, Mark ? hits : nullptr);
}

}  // namespace

std::int64_t count_row_matches(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                               int bpp, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return count_row_rgb<false>(pixels, mask, width, bpp, r, g, b, nullptr);
}

std::int64_t mark_row_matches(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                              int bpp, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                              std::uint8_t *hits) {
  return count_row_rgb<true>(pixels, mask, width, bpp, r, g, b, hits);
}

namespace {

// One row of pixels made of three colour channels of ChannelBytes bytes each
// and, with Alpha, a fourth channel that is skipped. The colour is compared
// with a fixed-size memcmp, which the compiler turns into a few word
// compares, and the mask is folded in without a branch.
template <int ChannelBytes, bool Alpha, bool Masked>
std::int64_t count_row_format(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                              const std::uint8_t *target, std::uint8_t *hits) {
  constexpr int kColour = 3 * ChannelBytes;
  constexpr int kPixel = (Alpha ? 4 : 3) * ChannelBytes;
  std::int64_t n = 0;
  if constexpr (kPixel == 8) {
    // 16-bit RGBA: each pixel is one 64-bit word, compared with its alpha
    // masked off, without a branch.
    std::uint8_t target_bytes[8] = {}, keep_bytes[8] = {};
    std::memcpy(target_bytes, target, kColour);
    std::memset(keep_bytes, 0xff, kColour);
    std::uint64_t colour, keep;
    std::memcpy(&colour, target_bytes, 8);
    std::memcpy(&keep, keep_bytes, 8);
    for (int j = 0; j < width; ++j) {
      std::uint64_t v;
      std::memcpy(&v, pixels + 8 * static_cast<std::ptrdiff_t>(j), 8);
      std::uint32_t hit = ((v ^ colour) & keep) == 0;
      if constexpr (Masked) hit &= mask[j] != 0;
      if (hits != nullptr) hits[j] = static_cast<std::uint8_t>(hit);
      n += hit;
    }
    return n;
  }
  std::uint8_t colour[kColour];
  std::memcpy(colour, target, kColour);
  for (int j = 0; j < width; ++j) {
    bool hit = std::memcmp(pixels + static_cast<std::ptrdiff_t>(kPixel) * j, colour, kColour) == 0;
    if constexpr (Masked) hit = hit && mask[j] != 0;
    if (hits != nullptr) hits[j] = hit;
    n += hit;
  }
  return n;
}

template <int ChannelBytes, bool Alpha>
std::int64_t count_row_format_masked(const std::uint8_t *pixels, const std::uint8_t *mask,
                                     int width, const std::uint8_t *target, std::uint8_t *hits) {
  return mask ? count_row_format<ChannelBytes, Alpha, true>(pixels, mask, width, target, hits)
              : count_row_format<ChannelBytes, Alpha, false>(pixels, mask, width, target, hits);
}

std::int64_t count_row_format_any(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                                  int pixel_bytes, int colour_bytes, const std::uint8_t *target,
                                  std::uint8_t *hits) {
  std::int64_t n = 0;
  for (int j = 0; j < width; ++j) {
    const bool hit = (mask == nullptr || mask[j] != 0) &&
                     std::memcmp(pixels + static_cast<std::ptrdiff_t>(pixel_bytes) * j, target,
                                 static_cast<std::size_t>(colour_bytes)) == 0;
    if (hits != nullptr) hits[j] = hit;
    n += hit;
  }
  return n;
}

// Selected when any bit but a floating type's sign bit is set: every value
// except the zeros.
template <typename Bits, Bits Ignored>
void mask_row_bits(const void *mask, int width, std::uint8_t *selected) {
  const auto *bytes = static_cast<const std::uint8_t *>(mask);
  for (int j = 0; j < width; ++j) {
    Bits v;
    std::memcpy(&v, bytes + sizeof(Bits) * static_cast<std::size_t>(j), sizeof v);
    selected[j] = (v & static_cast<Bits>(~Ignored)) != 0;
  }
}

// Every value holds the bit pattern Full.
template <typename Bits, Bits Full>
bool mask_bits_all(const void *mask, std::size_t count) {
  const auto *bytes = static_cast<const std::uint8_t *>(mask);
  for (std::size_t j = 0; j < count; ++j) {
    Bits v;
    std::memcpy(&v, bytes + sizeof(Bits) * j, sizeof v);
    if (v != Full) return false;
  }
  return true;
}

}  // namespace

namespace {

// count_row_matches_format, and with `hits` (not null) a flag per pixel.
std::int64_t count_row_format_hits(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                                   int pixel_bytes, int colour_bytes, const std::uint8_t *target,
                                   std::uint8_t *hits) {
  if (width <= 0) return 0;
  if (colour_bytes <= 0 || pixel_bytes < colour_bytes) {
    if (hits != nullptr) std::memset(hits, 0, static_cast<std::size_t>(width));
    return 0;
  }
  // 8-bit RGB and RGBA keep the word-compare loop of the 2.10 count.
  if (colour_bytes == 3 && (pixel_bytes == 3 || pixel_bytes == 4))
    return hits != nullptr ? count_row_rgb<true>(pixels, mask, width, pixel_bytes, target[0],
                                                 target[1], target[2], hits)
                           : count_row_rgb<false>(pixels, mask, width, pixel_bytes, target[0],
                                                  target[1], target[2], nullptr);
  const bool alpha = pixel_bytes * 3 == colour_bytes * 4;
  if (colour_bytes % 3 == 0 && (alpha || pixel_bytes == colour_bytes)) {
    switch (colour_bytes / 3) {
      case 2:
        return alpha ? count_row_format_masked<2, true>(pixels, mask, width, target, hits)
                     : count_row_format_masked<2, false>(pixels, mask, width, target, hits);
      case 4:
        return alpha ? count_row_format_masked<4, true>(pixels, mask, width, target, hits)
                     : count_row_format_masked<4, false>(pixels, mask, width, target, hits);
      case 8:
        return alpha ? count_row_format_masked<8, true>(pixels, mask, width, target, hits)
                     : count_row_format_masked<8, false>(pixels, mask, width, target, hits);
      default:
        break;
    }
  }
  return count_row_format_any(pixels, mask, width, pixel_bytes, colour_bytes, target, hits);
}

}  // namespace

std::int64_t count_row_matches_format(const std::uint8_t *pixels, const std::uint8_t *mask,
                                      int width, int pixel_bytes, int colour_bytes,
                                      const std::uint8_t *target) {
  return count_row_format_hits(pixels, mask, width, pixel_bytes, colour_bytes, target, nullptr);
}

std::int64_t mark_row_matches_format(const std::uint8_t *pixels, const std::uint8_t *mask,
                                     int width, int pixel_bytes, int colour_bytes,
                                     const std::uint8_t *target, std::uint8_t *hits) {
  return count_row_format_hits(pixels, mask, width, pixel_bytes, colour_bytes, target, hits);
}

namespace {

// An IEEE half (binary16) as a float, subnormals, infinities and NaN kept.
float half_to_float(std::uint16_t h) {
  const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
  const int exponent = (h >> 10) & 0x1f;
  std::uint32_t mantissa = h & 0x3ffu;
  std::uint32_t bits;
  if (exponent == 0x1f) {
    bits = sign | 0x7f800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | (static_cast<std::uint32_t>(exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {  // subnormal: normalise into float's range
    int e = 113;
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      --e;
    }
    bits = sign | (static_cast<std::uint32_t>(e) << 23) | ((mantissa & 0x3ffu) << 13);
  }
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

template <FloatSample T>
double load_sample(const std::uint8_t *p) {
  if constexpr (T == FloatSample::kHalf) {
    std::uint16_t h;
    std::memcpy(&h, p, sizeof h);
    return half_to_float(h);
  } else if constexpr (T == FloatSample::kFloat) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
  } else {
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
  }
}

constexpr int sample_bytes(FloatSample t) {
  return t == FloatSample::kHalf ? 2 : t == FloatSample::kFloat ? 4 : 8;
}

// The floats within [low, high], exactly: the least float not below low
// and the greatest not above high (low <= high, both finite).
float float_at_or_above(double low) {
  const double max = std::numeric_limits<float>::max();
  auto f = static_cast<float>(std::clamp(low, -max, max));
  if (static_cast<double>(f) < low) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}
float float_at_or_below(double high) {
  const double max = std::numeric_limits<float>::max();
  auto f = static_cast<float>(std::clamp(high, -max, max));
  if (static_cast<double>(f) > high) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

// Three float colour channels, the usual float layer: each compared with
// its interval in float, the same test as in double, without a branch, so
// that a row costs about what reading it does. The pixel size (12 or 16
// bytes), the mask and the marks are fixed at compile time.
template <int PixelBytes, bool Masked, bool Mark>
std::int64_t count_row_float3_fixed(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                                    const float lo[3], const float hi[3], std::uint8_t *hits) {
  std::uint32_t n = 0;  // fewer than 2^31 pixels a row
#if defined(__SSE2__)
  if constexpr (PixelBytes == 16) {
    // A pixel is one vector; alpha's lanes take any value, a NaN too.
    const float inf = std::numeric_limits<float>::infinity();
    const __m128 low = _mm_setr_ps(lo[0], lo[1], lo[2], -inf);
    const __m128 high = _mm_setr_ps(hi[0], hi[1], hi[2], inf);
    for (int j = 0; j < width; ++j) {
      const auto *p = reinterpret_cast<const float *>(pixels + 16 * static_cast<std::ptrdiff_t>(j));
      const __m128 v = _mm_loadu_ps(p);
      const int in = _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(v, low), _mm_cmple_ps(v, high)));
      std::uint32_t hit = (in & 7) == 7;  // false for NaN
      if constexpr (Masked) hit &= mask[j] != 0;
      if constexpr (Mark) hits[j] = static_cast<std::uint8_t>(hit);
      n += hit;
    }
    return n;
  }
#endif
  const float lo0 = lo[0], lo1 = lo[1], lo2 = lo[2], hi0 = hi[0], hi1 = hi[1], hi2 = hi[2];
  for (int j = 0; j < width; ++j) {
    float v[3];
    std::memcpy(v, pixels + static_cast<std::ptrdiff_t>(PixelBytes) * j, sizeof v);
    // false for NaN
    std::uint32_t hit = (v[0] >= lo0) & (v[0] <= hi0) & (v[1] >= lo1) & (v[1] <= hi1) &
                        (v[2] >= lo2) & (v[2] <= hi2);
    if constexpr (Masked) hit &= mask[j] != 0;
    if constexpr (Mark) hits[j] = static_cast<std::uint8_t>(hit);
    n += hit;
  }
  return n;
}

template <int PixelBytes>
std::int64_t count_row_float3_bytes(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                                    const float lo[3], const float hi[3], std::uint8_t *hits) {
  if (hits != nullptr)
    return mask != nullptr
               ? count_row_float3_fixed<PixelBytes, true, true>(pixels, mask, width, lo, hi, hits)
               : count_row_float3_fixed<PixelBytes, false, true>(pixels, mask, width, lo, hi, hits);
  return mask != nullptr
             ? count_row_float3_fixed<PixelBytes, true, false>(pixels, mask, width, lo, hi, hits)
             : count_row_float3_fixed<PixelBytes, false, false>(pixels, mask, width, lo, hi, hits);
}

// pixel_bytes is 12 or 16.
std::int64_t count_row_float3(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                              int pixel_bytes, const double low[3], const double high[3],
                              std::uint8_t *hits) {
  float lo[3], hi[3];
  for (int c = 0; c < 3; ++c) {
    lo[c] = float_at_or_above(low[c]);
    hi[c] = float_at_or_below(high[c]);
  }
  return pixel_bytes == 16 ? count_row_float3_bytes<16>(pixels, mask, width, lo, hi, hits)
                           : count_row_float3_bytes<12>(pixels, mask, width, lo, hi, hits);
}

// Channels is the number of colour channels when it is fixed at compile
// time (3, the usual case), 0 for `channels` at run time. Equal bytes
// count without the tolerance's arithmetic: most pixels of the colour hold
// exactly the converted foreground.
template <FloatSample T, int Channels>
std::int64_t count_row_float(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                             int pixel_bytes, int run_channels, const std::uint8_t *target,
                             std::uint8_t *hits) {
  constexpr int kBytes = sample_bytes(T);
  const int channels = Channels > 0 ? Channels : run_channels;
  const std::size_t colour_bytes = static_cast<std::size_t>(kBytes) * channels;
  // Each channel's accepted interval, worked out once: a NaN or infinite
  // target leaves an empty one, so it matches nothing.
  double low[16], high[16];
  bool matchable = true;
  for (int c = 0; c < channels; ++c) {
    const double t = load_sample<T>(target + kBytes * c);
    const double slack = kFloatMatchTolerance * std::max(1.0, std::fabs(t));
    low[c] = t - slack;
    high[c] = t + slack;
    matchable = matchable && low[c] <= high[c];
  }
  if (!matchable) {
    if (hits != nullptr) std::memset(hits, 0, static_cast<std::size_t>(width));
    return 0;
  }
  if constexpr (T == FloatSample::kFloat && Channels == 3)
    if (pixel_bytes == 12 || pixel_bytes == 16)
      return count_row_float3(pixels, mask, width, pixel_bytes, low, high, hits);
  std::int64_t n = 0;
  for (int j = 0; j < width; ++j) {
    if (hits != nullptr) hits[j] = 0;
    if (mask != nullptr && mask[j] == 0) continue;
    const std::uint8_t *p = pixels + static_cast<std::ptrdiff_t>(pixel_bytes) * j;
    bool hit = std::memcmp(p, target, colour_bytes) == 0;
    if (!hit) {
      hit = true;
      for (int c = 0; c < channels && hit; ++c) {
        const double v = load_sample<T>(p + kBytes * c);
        hit = v >= low[c] && v <= high[c];  // false for NaN
      }
    }
    if (hits != nullptr) hits[j] = hit;
    n += hit;
  }
  return n;
}

}  // namespace

namespace {

std::int64_t count_row_float_hits(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                                  int pixel_bytes, int channels, FloatSample type,
                                  const std::uint8_t *target, std::uint8_t *hits) {
  if (width <= 0) return 0;
  if (channels <= 0 || channels > 16 || pixel_bytes < channels * sample_bytes(type)) {
    if (hits != nullptr) std::memset(hits, 0, static_cast<std::size_t>(width));
    return 0;
  }
  const bool three = channels == 3;
  switch (type) {
    case FloatSample::kHalf:
      return three ? count_row_float<FloatSample::kHalf, 3>(pixels, mask, width, pixel_bytes, 3,
                                                            target, hits)
                   : count_row_float<FloatSample::kHalf, 0>(pixels, mask, width, pixel_bytes,
                                                            channels, target, hits);
    case FloatSample::kFloat:
      return three ? count_row_float<FloatSample::kFloat, 3>(pixels, mask, width, pixel_bytes, 3,
                                                             target, hits)
                   : count_row_float<FloatSample::kFloat, 0>(pixels, mask, width, pixel_bytes,
                                                             channels, target, hits);
    case FloatSample::kDouble:
      return three ? count_row_float<FloatSample::kDouble, 3>(pixels, mask, width, pixel_bytes, 3,
                                                              target, hits)
                   : count_row_float<FloatSample::kDouble, 0>(pixels, mask, width, pixel_bytes,
                                                              channels, target, hits);
  }
  return 0;
}

}  // namespace

std::int64_t count_row_matches_float(const std::uint8_t *pixels, const std::uint8_t *mask,
                                     int width, int pixel_bytes, int channels, FloatSample type,
                                     const std::uint8_t *target) {
  return count_row_float_hits(pixels, mask, width, pixel_bytes, channels, type, target, nullptr);
}

std::int64_t mark_row_matches_float(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                                    int pixel_bytes, int channels, FloatSample type,
                                    const std::uint8_t *target, std::uint8_t *hits) {
  return count_row_float_hits(pixels, mask, width, pixel_bytes, channels, type, target, hits);
}

void mask_row_selected(const void *mask, MaskValue type, int width, std::uint8_t *selected) {
  if (width <= 0) return;
  switch (type) {
    case MaskValue::kU8:
      return mask_row_bits<std::uint8_t, 0>(mask, width, selected);
    case MaskValue::kU16:
      return mask_row_bits<std::uint16_t, 0>(mask, width, selected);
    case MaskValue::kU32:
      return mask_row_bits<std::uint32_t, 0>(mask, width, selected);
    case MaskValue::kHalf:
      return mask_row_bits<std::uint16_t, 0x8000u>(mask, width, selected);
    case MaskValue::kFloat:
      return mask_row_bits<std::uint32_t, 0x80000000u>(mask, width, selected);
    case MaskValue::kDouble:
      return mask_row_bits<std::uint64_t, 0x8000000000000000u>(mask, width, selected);
  }
}

bool mask_values_full(const void *mask, MaskValue type, std::size_t count) {
  switch (type) {
    case MaskValue::kU8:
      return mask_bits_all<std::uint8_t, 0xffu>(mask, count);
    case MaskValue::kU16:
      return mask_bits_all<std::uint16_t, 0xffffu>(mask, count);
    case MaskValue::kU32:
      return mask_bits_all<std::uint32_t, 0xffffffffu>(mask, count);
    case MaskValue::kHalf:
      return mask_bits_all<std::uint16_t, 0x3c00u>(mask, count);
    case MaskValue::kFloat:
      return mask_bits_all<std::uint32_t, 0x3f800000u>(mask, count);
    case MaskValue::kDouble:
      return mask_bits_all<std::uint64_t, 0x3ff0000000000000u>(mask, count);
  }
  return false;
}

TileStrips tile_strips(int y1, int y2, int tile_rows, std::size_t row_bytes,
                       std::size_t max_bytes) {
  TileStrips s;
  s.y1 = y1;
  s.y2 = y2;
  if (tile_rows < 1) tile_rows = 1;
  s.cache_bytes =
      std::uint64_t{kCachedTileRows} * static_cast<std::uint64_t>(tile_rows) * row_bytes;
  int rows = tile_rows;
  while (rows > 1 && static_cast<std::size_t>(rows) * row_bytes > max_bytes) {
    do --rows;
    while (tile_rows % rows != 0);
  }
  s.rows = rows;
  // The last multiple of `rows` at or before y1 (a negative y1 too), so
  // that the strips' edges fall on the tiles' edges.
  s.base = y1 - ((y1 % rows) + rows) % rows;
  if (y2 > y1) s.count = static_cast<int>((static_cast<long long>(y2) - s.base + rows - 1) / rows);
  return s;
}

int tile_strip_top(const TileStrips &s, int i) { return std::max(s.y1, s.base + i * s.rows); }

int tile_strip_rows(const TileStrips &s, int i) {
  return std::min(s.y2, s.base + (i + 1) * s.rows) - tile_strip_top(s, i);
}
