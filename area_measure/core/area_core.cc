// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's host-free core: pixel count to ground area, the readout text,
// the entry parsing and the per-row match count. No libgimp, no GTK+.
#include "area_measure/core/area_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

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

namespace {

// Each unit asked for by name: as a command line gives it, and as output
// names it.
constexpr struct {
  AreaUnit unit;
  const char *name;
  const char *label;
} kUnitNames[] = {{AreaUnit::kSquareMillimetre, "mm2", "mm^2"},
                  {AreaUnit::kSquareMetre, "m2", "m^2"},
                  {AreaUnit::kHectare, "ha", "ha"},
                  {AreaUnit::kSquareKilometre, "km2", "km^2"},
                  {AreaUnit::kAcre, "acre", "acre"}};

}  // namespace

bool parse_area_unit(const char *text, AreaUnit *unit) {
  if (text == nullptr) return false;
  for (const auto &n : kUnitNames)
    if (std::strcmp(text, n.name) == 0) {
      *unit = n.unit;
      return true;
    }
  return false;
}

std::string area_unit_label(AreaUnit unit, std::int32_t scale) {
  for (const auto &n : kUnitNames)
    if (n.unit == unit) return n.label;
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

// Each kernel below has the mask's presence (Masked) and the marking of
// hits (Mark) fixed at compile time, so that its loop holds no branch on
// either; with_row_flags picks the instance. A row holds fewer than 2^31
// pixels, so a 32-bit tally per row suffices. The kernels are not inlined
// into their caller: a loop of their own is laid out as a loop (inlined
// into the one large matcher, the float loop was left unaligned and ran at
// half its speed).
template <typename Kernel>
std::int64_t with_row_flags(const std::uint8_t *mask, const std::uint8_t *hits, Kernel kernel) {
  using Yes = std::true_type;
  using No = std::false_type;
  if (mask != nullptr) return hits != nullptr ? kernel(Yes{}, Yes{}) : kernel(Yes{}, No{});
  return hits != nullptr ? kernel(No{}, Yes{}) : kernel(No{}, No{});
}

// The loop of every kernel: pixels `from` to `to` (excluded), each of which
// counts when matches(j) is 1 and, with Masked, it is selected; with Mark,
// hits[j] says whether it counted.
template <bool Masked, bool Mark, typename Matches>
std::uint32_t tally(int from, int to, const std::uint8_t *mask, std::uint8_t *hits,
                    Matches matches) {
  std::uint32_t n = 0;
  for (int j = from; j < to; ++j) {
    std::uint32_t hit = matches(j);
    if constexpr (Masked) hit &= mask[j] != 0;
    if constexpr (Mark) hits[j] = static_cast<std::uint8_t>(hit);
    n += hit;
  }
  return n;
}

// 8-bit RGB (Bpp 3) and RGBA (Bpp 4): each pixel is compared as one 32-bit
// word with the byte after its colour masked off (alpha for RGBA, the next
// pixel's red for RGB). The last RGB pixel has no byte after it in the row,
// so it is compared bytewise.
template <int Bpp, bool Masked, bool Mark>
[[gnu::noinline]] std::int64_t match_rgb8(const std::uint8_t *pixels, const std::uint8_t *mask,
                                          int width, const std::uint8_t *colour,
                                          std::uint8_t *hits) {
  const std::uint8_t target_bytes[4] = {colour[0], colour[1], colour[2], 0};
  const std::uint8_t keep_bytes[4] = {0xff, 0xff, 0xff, 0};
  std::uint32_t target, keep;
  std::memcpy(&target, target_bytes, 4);
  std::memcpy(&keep, keep_bytes, 4);
  const int words = Bpp == 4 ? width : width - 1;
  std::uint32_t n = tally<Masked, Mark>(0, words, mask, hits, [&](int j) -> std::uint32_t {
    std::uint32_t v;
    std::memcpy(&v, pixels + Bpp * j, 4);
    return ((v ^ target) & keep) == 0;
  });
  if constexpr (Bpp == 3)
    n += tally<Masked, Mark>(width - 1, width, mask, hits, [&](int j) -> std::uint32_t {
      const std::uint8_t *p = pixels + 3 * j;
      return p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
    });
  return n;
}

// Three integer colour channels of ChannelBytes bytes each and, with Alpha,
// a fourth that is skipped. A pixel of 8 bytes (16-bit RGBA) is one 64-bit
// word, compared with its alpha masked off; other colours are compared with
// a fixed-size memcmp, which the compiler turns into a few word compares.
template <int ChannelBytes, bool Alpha, bool Masked, bool Mark>
[[gnu::noinline]] std::int64_t match_channels(const std::uint8_t *pixels, const std::uint8_t *mask,
                                              int width, const std::uint8_t *target,
                                              std::uint8_t *hits) {
  constexpr int kColour = 3 * ChannelBytes;
  constexpr int kPixel = (Alpha ? 4 : 3) * ChannelBytes;
  if constexpr (kPixel == 8) {
    std::uint8_t target_bytes[8] = {}, keep_bytes[8] = {};
    std::memcpy(target_bytes, target, kColour);
    std::memset(keep_bytes, 0xff, kColour);
    std::uint64_t colour, keep;
    std::memcpy(&colour, target_bytes, 8);
    std::memcpy(&keep, keep_bytes, 8);
    return tally<Masked, Mark>(0, width, mask, hits, [&](int j) -> std::uint32_t {
      std::uint64_t v;
      std::memcpy(&v, pixels + 8 * static_cast<std::ptrdiff_t>(j), 8);
      return ((v ^ colour) & keep) == 0;
    });
  } else {
    std::uint8_t colour[kColour];
    std::memcpy(colour, target, kColour);
    return tally<Masked, Mark>(0, width, mask, hits, [&](int j) -> std::uint32_t {
      return std::memcmp(pixels + static_cast<std::ptrdiff_t>(kPixel) * j, colour, kColour) == 0;
    });
  }
}

// Any other integer layout, its sizes at run time.
template <bool Masked, bool Mark>
[[gnu::noinline]] std::int64_t match_bytes(const std::uint8_t *pixels, const std::uint8_t *mask,
                                           int width, int pixel_bytes, int colour_bytes,
                                           const std::uint8_t *target, std::uint8_t *hits) {
  return tally<Masked, Mark>(0, width, mask, hits, [&](int j) -> std::uint32_t {
    return std::memcmp(pixels + static_cast<std::ptrdiff_t>(pixel_bytes) * j, target,
                       static_cast<std::size_t>(colour_bytes)) == 0;
  });
}

// Integer channels, compared exactly: the fast layouts (8-bit RGB and RGBA
// as words; 16-, 32- and 64-bit RGB and RGBA) and the rest.
std::int64_t match_integer(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                           int pixel_bytes, int colour_bytes, const std::uint8_t *target,
                           std::uint8_t *hits) {
  return with_row_flags(mask, hits, [&](auto masked, auto mark) -> std::int64_t {
    constexpr bool kMasked = decltype(masked)::value, kMark = decltype(mark)::value;
    const bool alpha = pixel_bytes * 3 == colour_bytes * 4;
    if (colour_bytes % 3 == 0 && (alpha || pixel_bytes == colour_bytes)) {
      switch (colour_bytes / 3) {
        case 1:
          return alpha ? match_rgb8<4, kMasked, kMark>(pixels, mask, width, target, hits)
                       : match_rgb8<3, kMasked, kMark>(pixels, mask, width, target, hits);
        case 2:
          return alpha
                     ? match_channels<2, true, kMasked, kMark>(pixels, mask, width, target, hits)
                     : match_channels<2, false, kMasked, kMark>(pixels, mask, width, target, hits);
        case 4:
          return alpha
                     ? match_channels<4, true, kMasked, kMark>(pixels, mask, width, target, hits)
                     : match_channels<4, false, kMasked, kMark>(pixels, mask, width, target, hits);
        case 8:
          return alpha
                     ? match_channels<8, true, kMasked, kMark>(pixels, mask, width, target, hits)
                     : match_channels<8, false, kMasked, kMark>(pixels, mask, width, target, hits);
        default:
          break;
      }
    }
    return match_bytes<kMasked, kMark>(pixels, mask, width, pixel_bytes, colour_bytes, target,
                                       hits);
  });
}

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
// that a row costs about what reading it does. PixelBytes is 12 or 16.
template <int PixelBytes, bool Masked, bool Mark>
[[gnu::noinline]] std::int64_t match_float3(const std::uint8_t *pixels, const std::uint8_t *mask,
                                            int width, const double low[3], const double high[3],
                                            std::uint8_t *hits) {
  float lo[3], hi[3];
  for (int c = 0; c < 3; ++c) {
    lo[c] = float_at_or_above(low[c]);
    hi[c] = float_at_or_below(high[c]);
  }
#if defined(__SSE2__)
  if constexpr (PixelBytes == 16) {
    // A pixel is one vector; alpha's lanes take any value, a NaN too.
    const float inf = std::numeric_limits<float>::infinity();
    const __m128 vlow = _mm_setr_ps(lo[0], lo[1], lo[2], -inf);
    const __m128 vhigh = _mm_setr_ps(hi[0], hi[1], hi[2], inf);
    return tally<Masked, Mark>(0, width, mask, hits, [&](int j) -> std::uint32_t {
      const auto *p = reinterpret_cast<const float *>(pixels + 16 * static_cast<std::ptrdiff_t>(j));
      const __m128 v = _mm_loadu_ps(p);
      const int in = _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(v, vlow), _mm_cmple_ps(v, vhigh)));
      return (in & 7) == 7;  // false for NaN
    });
  }
#endif
  const float lo0 = lo[0], lo1 = lo[1], lo2 = lo[2], hi0 = hi[0], hi1 = hi[1], hi2 = hi[2];
  return tally<Masked, Mark>(0, width, mask, hits, [&](int j) -> std::uint32_t {
    float v[3];
    std::memcpy(v, pixels + static_cast<std::ptrdiff_t>(PixelBytes) * j, sizeof v);
    // false for NaN
    return (v[0] >= lo0) & (v[0] <= hi0) & (v[1] >= lo1) & (v[1] <= hi1) & (v[2] >= lo2) &
           (v[2] <= hi2);
  });
}

// Any floating layout: samples of type T, each within its interval [low,
// high]; Channels of them when that is fixed at compile time (3, the usual
// case), else `run_channels`. Equal bytes count without the tolerance's
// arithmetic: most pixels of the colour hold exactly the converted
// foreground.
template <FloatSample T, int Channels, bool Masked, bool Mark>
[[gnu::noinline]] std::int64_t match_samples(const std::uint8_t *pixels, const std::uint8_t *mask,
                                             int width, int pixel_bytes, int run_channels,
                                             const std::uint8_t *target, const double *low,
                                             const double *high, std::uint8_t *hits) {
  constexpr int kBytes = sample_bytes(T);
  const int channels = Channels > 0 ? Channels : run_channels;
  const std::size_t colour_bytes = static_cast<std::size_t>(kBytes) * channels;
  return tally<Masked, Mark>(0, width, mask, hits, [&](int j) -> std::uint32_t {
    if (Masked && mask[j] == 0) return 0;  // not worth the arithmetic
    const std::uint8_t *p = pixels + static_cast<std::ptrdiff_t>(pixel_bytes) * j;
    if (std::memcmp(p, target, colour_bytes) == 0) return 1;
    for (int c = 0; c < channels; ++c) {
      const double v = load_sample<T>(p + kBytes * c);
      if (!(v >= low[c] && v <= high[c])) return 0;  // a NaN too
    }
    return 1;
  });
}

template <FloatSample T>
std::int64_t match_floating(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                            int pixel_bytes, int channels, const std::uint8_t *target,
                            std::uint8_t *hits) {
  constexpr int kBytes = sample_bytes(T);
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
  return with_row_flags(mask, hits, [&](auto masked, auto mark) -> std::int64_t {
    constexpr bool kMasked = decltype(masked)::value, kMark = decltype(mark)::value;
    if constexpr (T == FloatSample::kFloat) {
      if (channels == 3 && pixel_bytes == 12)
        return match_float3<12, kMasked, kMark>(pixels, mask, width, low, high, hits);
      if (channels == 3 && pixel_bytes == 16)
        return match_float3<16, kMasked, kMark>(pixels, mask, width, low, high, hits);
    }
    if (channels == 3)
      return match_samples<T, 3, kMasked, kMark>(pixels, mask, width, pixel_bytes, 3, target, low,
                                                 high, hits);
    return match_samples<T, 0, kMasked, kMark>(pixels, mask, width, pixel_bytes, channels, target,
                                               low, high, hits);
  });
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

}  // namespace

std::int64_t count_row_matches(const std::uint8_t *pixels, const std::uint8_t *mask, int width,
                               const PixelLayout &layout, const std::uint8_t *target,
                               std::uint8_t *hits) {
  if (width <= 0) return 0;
  const int pixel_bytes = layout.pixel_bytes, colour_bytes = layout.colour_bytes;
  const int sample = layout.floating ? sample_bytes(*layout.floating) : 1;
  const int channels = colour_bytes / sample;
  if (colour_bytes <= 0 || pixel_bytes < colour_bytes || colour_bytes % sample != 0 ||
      (layout.floating && channels > 16)) {
    if (hits != nullptr) std::memset(hits, 0, static_cast<std::size_t>(width));
    return 0;
  }
  if (!layout.floating)
    return match_integer(pixels, mask, width, pixel_bytes, colour_bytes, target, hits);
  switch (*layout.floating) {
    case FloatSample::kHalf:
      return match_floating<FloatSample::kHalf>(pixels, mask, width, pixel_bytes, channels, target,
                                                hits);
    case FloatSample::kFloat:
      return match_floating<FloatSample::kFloat>(pixels, mask, width, pixel_bytes, channels, target,
                                                 hits);
    case FloatSample::kDouble:
      return match_floating<FloatSample::kDouble>(pixels, mask, width, pixel_bytes, channels,
                                                  target, hits);
  }
  return 0;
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
