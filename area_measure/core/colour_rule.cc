// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's colour tolerance: sRGB to CIELAB, CIEDE2000, and the nearest
// legend colour within the tolerance, remembered per colour. See
// colour_rule.h.
#include "area_measure/core/colour_rule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The sRGB matrix to CIE XYZ, to four decimals, and its white (each row's
// sum), by which X, Y and Z are divided.
constexpr double kM[3][3] = {
    {0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
constexpr double kWhite[3] = {0.9505, 1.0000, 1.0890};

// CIELAB's f(t): the cube root above (6/29)^3, the straight line below.
double lab_f(double t) {
  constexpr double kEpsilon = 216.0 / 24389.0;  // (6/29)^3
  constexpr double kKappa = 24389.0 / 27.0;     // (29/3)^3
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

Lab lab_from_linear(double r, double g, double b) {
  Lab out;
  if (r == g && g == b) {
    // A grey: Y is its value and X / Xn = Y = Z / Zn, by the white above.
    out.l = 116.0 * lab_f(r) - 16.0;
    return out;
  }
  const double x = (kM[0][0] * r + kM[0][1] * g + kM[0][2] * b) / kWhite[0];
  const double y = (kM[1][0] * r + kM[1][1] * g + kM[1][2] * b) / kWhite[1];
  const double z = (kM[2][0] * r + kM[2][1] * g + kM[2][2] * b) / kWhite[2];
  const double fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
  out.l = 116.0 * fy - 16.0;
  out.a = 500.0 * (fx - fy);
  out.b = 200.0 * (fy - fz);
  return out;
}

double degrees(double radians) { return radians * (180.0 / kPi); }
double radians(double degrees) { return degrees * (kPi / 180.0); }

// The hue angle in degrees, 0 to 360; 0 for a = b = 0.
double hue(double a, double b) {
  if (a == 0 && b == 0) return 0;
  const double h = degrees(std::atan2(b, a));
  return h < 0 ? h + 360.0 : h;
}

double pow7(double v) {
  const double v2 = v * v, v3 = v2 * v;
  return v3 * v3 * v;
}

constexpr double k25To7 = 6103515625.0;  // 25^7

// The length of (a, b): CIELAB's values are far from where std::hypot's
// care for overflow matters, and the plain root is several times faster.
double chroma(double a, double b) { return std::sqrt(a * a + b * b); }

// CIEDE2000's lightness weight S_L at the mean lightness l.
double weight_l(double l) {
  const double l50 = (l - 50) * (l - 50);
  return 1 + 0.015 * l50 / std::sqrt(20 + l50);
}

// The largest S_L a pair of lightnesses from 0 to 100 can give (at a mean
// of 0 or 100), a little over: CIEDE2000 is at least |dL| / S_L, since
// its chroma and hue terms together are never negative (|R_T| < 2), so a
// colour whose lightness lies farther than this times a limit from a
// pixel's is farther than the limit from it.
const double kMaxSl = (1.0 + 0.015 * 2500.0 / std::sqrt(20.0 + 2500.0)) * (1.0 + 1e-9);

// Bit i of v at bit 3 i: the 24-bit table is indexed by the three channels'
// bits interleaved, so that colours close to each other (as a scan's
// noise makes them) share cache lines.
struct Spread {
  std::uint32_t bits[256];
  Spread() {
    for (std::uint32_t v = 0; v < 256; ++v) {
      std::uint32_t s = 0;
      for (int i = 0; i < 8; ++i) s |= ((v >> i) & 1u) << (3 * i);
      bits[v] = s;
    }
  }
};
const Spread kSpread;

std::uint32_t memo_key(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return kSpread.bits[r] << 2 | kSpread.bits[g] << 1 | kSpread.bits[b];
}

// srgb_to_linear(v / 255) for each 8-bit value.
struct Linear8 {
  double v[256];
  Linear8() {
    for (int i = 0; i < 256; ++i) v[i] = srgb_to_linear(i / 255.0);
  }
};
const Linear8 kLinear8;

constexpr std::size_t kMemoEntries = std::size_t{1} << 24;
constexpr std::size_t kCacheEntries = std::size_t{1} << 16;

bool finite_values(const double *v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The class of a colour of sRGB values (r, g, b) whose CIELAB is `lab`.
std::uint32_t class_of(const ColourRule &rule, double r, double g, double b, const Lab &lab) {
  if (rule.tolerance == 0) {
    for (int k = 0; k < rule.n_colours; ++k) {
      const double *c = &rule.srgb[3 * static_cast<std::size_t>(k)];
      if (c[0] == r && c[1] == g && c[2] == b) return static_cast<std::uint32_t>(k + 1);
    }
    return 0;
  }
  if (!(std::isfinite(lab.l) && std::isfinite(lab.a) && std::isfinite(lab.b))) return 0;
  const bool prune = lab.l >= 0 && lab.l <= 100;
  std::uint32_t found = 0;
  double best = rule.tolerance;
  for (int k = 0; k < rule.n_colours; ++k) {
    const Lab &c = rule.lab[static_cast<std::size_t>(k)];
    if (prune && c.l >= 0 && c.l <= 100 && std::fabs(c.l - lab.l) > kMaxSl * best) continue;
    if (ciede2000_floor(c, lab) > best) continue;
    const double d = ciede2000(c, lab);
    // At most T for the first within it; strictly nearer for a later one,
    // so that a tie goes to the colour given first.
    if (found == 0 ? d <= best : d < best) {
      best = d;
      found = static_cast<std::uint32_t>(k + 1);
    }
  }
  return found;
}

std::uint8_t *memo_of(ColourRule &rule) {
  if (!rule.memo) rule.memo.reset(static_cast<std::uint8_t *>(std::calloc(kMemoEntries, 1)));
  return rule.memo.get();
}

// Pixels as one loop with the layout fixed at compile time: ColourBytes 3
// (RGB) or 1 (grey), the pixel size at run time. `memo` may be null.
template <int ColourBytes>
std::int64_t classify8(ColourRule &rule, std::uint8_t *memo, const std::uint8_t *pixels,
                       const std::uint8_t *mask, int width, int pixel_bytes, std::uint32_t *classes,
                       std::int64_t *tally) {
  std::int64_t any = 0;
  for (int j = 0; j < width; ++j) {
    if (mask != nullptr && mask[j] == 0) {
      classes[j] = 0;
      continue;
    }
    const std::uint8_t *p = pixels + static_cast<std::ptrdiff_t>(pixel_bytes) * j;
    const std::uint8_t r = p[0];
    const std::uint8_t g = ColourBytes == 3 ? p[1] : p[0];
    const std::uint8_t b = ColourBytes == 3 ? p[2] : p[0];
    std::uint8_t spare = 0;
    std::uint8_t &slot = memo != nullptr ? memo[memo_key(r, g, b)] : spare;
    if (slot == 0) {
      const Lab lab = lab_from_linear(kLinear8.v[r], kLinear8.v[g], kLinear8.v[b]);
      slot = static_cast<std::uint8_t>(class_of(rule, r / 255.0, g / 255.0, b / 255.0, lab) + 1);
    }
    const std::uint32_t c = slot - 1u;
    classes[j] = c;
    ++tally[c];
    any += c != 0;
  }
  return any;
}

// The high-precision cache: a slot per hash of the samples, the last colour
// that hashed there kept.
ColourRuleCacheEntry &cache_slot(ColourRule &rule, const std::uint32_t key[3], std::uint8_t kind) {
  if (rule.cache.empty()) rule.cache.resize(kCacheEntries);
  std::uint64_t h = (std::uint64_t{key[0]} * 0x9e3779b97f4a7c15ull) ^
                    (std::uint64_t{key[1]} * 0xc2b2ae3d27d4eb4full) ^
                    (std::uint64_t{key[2]} * 0x165667b19e3779f9ull) ^ kind;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return rule.cache[static_cast<std::size_t>(h & (kCacheEntries - 1))];
}

// One high-precision colour's class, through the cache: `key` is its
// samples' bits, (r, g, b) its sRGB values.
std::uint32_t cached_class(ColourRule &rule, const std::uint32_t key[3], std::uint8_t kind,
                           double r, double g, double b) {
  ColourRuleCacheEntry &e = cache_slot(rule, key, kind);
  if (e.kind == kind && e.key[0] == key[0] && e.key[1] == key[1] && e.key[2] == key[2])
    return e.class_id;
  const std::uint32_t c = colour_rule_class(rule, r, g, b);
  e.key[0] = key[0];
  e.key[1] = key[1];
  e.key[2] = key[2];
  e.kind = kind;
  e.class_id = static_cast<std::uint8_t>(c);
  return c;
}

bool layout_ok(int pixel_units, int colour_units) {
  return (colour_units == 1 || colour_units == 3) && pixel_units >= colour_units;
}

void no_classes(int width, std::uint32_t *classes) {
  if (width > 0) std::fill(classes, classes + width, 0u);
}

void add_tally(const ColourRule &rule, const std::int64_t *tally, std::int64_t *counts) {
  if (counts == nullptr) return;
  for (int k = 0; k < rule.n_colours; ++k) counts[k] += tally[k + 1];
}

// Whether a row of `width` pixels in this layout can be classified under
// `rule`; when it cannot, every pixel's class is 0.
bool row_classifiable(const ColourRule &rule, int width, int pixel_samples, int colour_samples,
                      std::uint32_t *classes) {
  if (width <= 0) return false;
  if (rule.n_colours == 0 || !layout_ok(pixel_samples, colour_samples)) {
    no_classes(width, classes);
    return false;
  }
  return true;
}

// A row of 16-bit or float samples: each selected pixel's colour (grey
// repeated into all three) classified by `class_of_colour`, the classes
// tallied.
template <typename Sample, typename ClassOf>
std::int64_t classify_deep_row(ColourRule &rule, const Sample *pixels, const std::uint8_t *mask,
                               int width, int pixel_samples, int colour_samples,
                               std::uint32_t *classes, std::int64_t *counts,
                               ClassOf class_of_colour) {
  if (!row_classifiable(rule, width, pixel_samples, colour_samples, classes)) return 0;
  std::int64_t tally[kRuleMaxColours + 1] = {};
  std::int64_t any = 0;
  for (int j = 0; j < width; ++j) {
    if (mask != nullptr && mask[j] == 0) {
      classes[j] = 0;
      continue;
    }
    const Sample *p = pixels + static_cast<std::ptrdiff_t>(pixel_samples) * j;
    const Sample v[3] = {p[0], colour_samples == 3 ? p[1] : p[0],
                         colour_samples == 3 ? p[2] : p[0]};
    const std::uint32_t c = class_of_colour(v);
    classes[j] = c;
    ++tally[c];
    any += c != 0;
  }
  add_tally(rule, tally, counts);
  return any;
}

}  // namespace

void ColourRuleFree::operator()(std::uint8_t *p) const { std::free(p); }

double srgb_to_linear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Lab lab_from_srgb(double r, double g, double b) {
  return lab_from_linear(srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b));
}

double ciede2000(const Lab &x, const Lab &y) {
  const double c1 = chroma(x.a, x.b), c2 = chroma(y.a, y.b);
  const double c_mean7 = pow7((c1 + c2) / 2);
  const double g = 0.5 * (1 - std::sqrt(c_mean7 / (c_mean7 + k25To7)));
  const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
  const double c1p = chroma(a1, x.b), c2p = chroma(a2, y.b);
  const double h1p = hue(a1, x.b), h2p = hue(a2, y.b);
  const bool achromatic = c1p * c2p == 0;

  const double dl = y.l - x.l;
  const double dc = c2p - c1p;
  double dh = 0;
  if (!achromatic) {
    dh = h2p - h1p;
    if (dh > 180)
      dh -= 360;
    else if (dh < -180)
      dh += 360;
  }
  const double d_hue = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh) / 2);

  const double l_mean = (x.l + y.l) / 2;
  const double c_mean = (c1p + c2p) / 2;
  // The mean hue: with the two hues 180 degrees apart or less it is their
  // plain mean, else the mean taken the short way round the circle.
  double h_mean;
  if (achromatic)
    h_mean = h1p + h2p;
  else if (std::fabs(h1p - h2p) <= 180)
    h_mean = (h1p + h2p) / 2;
  else if (h1p + h2p < 360)
    h_mean = (h1p + h2p + 360) / 2;
  else
    h_mean = (h1p + h2p - 360) / 2;

  const double t = 1 - 0.17 * std::cos(radians(h_mean - 30)) +
                   0.24 * std::cos(radians(2 * h_mean)) + 0.32 * std::cos(radians(3 * h_mean + 6)) -
                   0.20 * std::cos(radians(4 * h_mean - 63));
  const double d_theta = 30 * std::exp(-((h_mean - 275) / 25) * ((h_mean - 275) / 25));
  const double c_mean_7 = pow7(c_mean);
  const double rc = 2 * std::sqrt(c_mean_7 / (c_mean_7 + k25To7));
  const double sl = weight_l(l_mean);
  const double sc = 1 + 0.045 * c_mean;
  const double sh = 1 + 0.015 * c_mean * t;
  const double rt = -std::sin(radians(2 * d_theta)) * rc;

  const double tl = dl / sl, tc = dc / sc, th = d_hue / sh;
  return std::sqrt(std::max(0.0, tl * tl + tc * tc + th * th + rt * tc * th));
}

double ciede2000_floor(const Lab &x, const Lab &y) {
  const double c1 = chroma(x.a, x.b), c2 = chroma(y.a, y.b);
  const double c_mean7 = pow7((c1 + c2) / 2);
  const double g = 0.5 * (1 - std::sqrt(c_mean7 / (c_mean7 + k25To7)));
  // The two colours' distance in the a'b' plane is sqrt(dC'^2 + dH'^2).
  const double da = (1 + g) * (x.a - y.a), db = x.b - y.b;
  const double c_mean = (chroma((1 + g) * x.a, x.b) + chroma((1 + g) * y.a, y.b)) / 2;
  const double c_mean_7 = pow7(c_mean);
  const double rc = 2 * std::sqrt(c_mean_7 / (c_mean_7 + k25To7));
  // |R_T| is at most sin(60 degrees) R_C, and t^2 + u^2 + R_T t u is at
  // least (1 - |R_T| / 2) (t^2 + u^2).
  const double keep = 1 - 0.86602540378443865 * rc / 2;
  // S_H = 1 + 0.015 C' T with T below 1.93 never exceeds S_C.
  const double s = 1 + 0.045 * c_mean;
  const double tl = (y.l - x.l) / weight_l((x.l + y.l) / 2);
  // A little under, so that rounding never lifts it above the difference.
  return std::sqrt(tl * tl + keep * (da * da + db * db) / (s * s)) * (1 - 1e-9);
}

bool colour_rule_start(ColourRule &rule, const double *srgb, int n, double tolerance) {
  rule.tolerance = 0;
  rule.n_colours = 0;
  rule.srgb.clear();
  rule.lab.clear();
  rule.memo.reset();
  rule.cache.clear();
  if (n < 1 || n > kRuleMaxColours || !(tolerance >= 0) || !std::isfinite(tolerance) ||
      !finite_values(srgb, 3 * n))
    return false;
  rule.tolerance = tolerance;
  rule.n_colours = n;
  rule.srgb.assign(srgb, srgb + 3 * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    rule.lab.push_back(lab_from_srgb(srgb[3 * k], srgb[3 * k + 1], srgb[3 * k + 2]));
  return true;
}

bool colour_rule_start8(ColourRule &rule, const std::uint8_t *rgb, int n, double tolerance) {
  std::vector<double> srgb(n > 0 ? 3 * static_cast<std::size_t>(n) : 0);
  for (std::size_t i = 0; i < srgb.size(); ++i) srgb[i] = rgb[i] / 255.0;
  return colour_rule_start(rule, srgb.data(), n, tolerance);
}

std::uint32_t colour_rule_class(const ColourRule &rule, double r, double g, double b) {
  if (rule.n_colours == 0) return 0;
  return class_of(rule, r, g, b, lab_from_srgb(r, g, b));
}

std::uint32_t colour_rule_class8(ColourRule &rule, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint32_t c = 0;
  const std::uint8_t p[3] = {r, g, b};
  colour_rule_classify_row8(rule, p, nullptr, 1, 3, 3, &c, nullptr);
  return c;
}

std::int64_t colour_rule_classify_row8(ColourRule &rule, const std::uint8_t *pixels,
                                       const std::uint8_t *mask, int width, int pixel_bytes,
                                       int colour_bytes, std::uint32_t *classes,
                                       std::int64_t *counts) {
  if (!row_classifiable(rule, width, pixel_bytes, colour_bytes, classes)) return 0;
  // Without the memory for the table, each pixel is worked out on its own.
  std::uint8_t *memo = memo_of(rule);
  std::int64_t tally[kRuleMaxColours + 1] = {};
  const std::int64_t any =
      colour_bytes == 3
          ? classify8<3>(rule, memo, pixels, mask, width, pixel_bytes, classes, tally)
          : classify8<1>(rule, memo, pixels, mask, width, pixel_bytes, classes, tally);
  add_tally(rule, tally, counts);
  return any;
}

std::int64_t colour_rule_classify_row16(ColourRule &rule, const std::uint16_t *pixels,
                                        const std::uint8_t *mask, int width, int pixel_samples,
                                        int colour_samples, std::uint32_t *classes,
                                        std::int64_t *counts) {
  return classify_deep_row(rule, pixels, mask, width, pixel_samples, colour_samples, classes,
                           counts, [&rule](const std::uint16_t v[3]) {
                             const std::uint32_t key[3] = {v[0], v[1], v[2]};
                             return cached_class(rule, key, 2, key[0] / 65535.0, key[1] / 65535.0,
                                                 key[2] / 65535.0);
                           });
}

std::int64_t colour_rule_classify_row_float(ColourRule &rule, const float *pixels,
                                            const std::uint8_t *mask, int width, int pixel_floats,
                                            int colour_floats, std::uint32_t *classes,
                                            std::int64_t *counts) {
  return classify_deep_row(rule, pixels, mask, width, pixel_floats, colour_floats, classes, counts,
                           [&rule](const float v[3]) -> std::uint32_t {
                             if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2])) return 0;
                             std::uint32_t key[3];
                             std::memcpy(key, v, 3 * sizeof(float));
                             return cached_class(rule, key, 1, v[0], v[1], v[2]);
                           });
}

std::int64_t colour_rule_flags(const std::uint32_t *classes, int width, std::uint8_t *hits) {
  std::int64_t n = 0;
  for (int j = 0; j < width; ++j) {
    hits[j] = classes[j] != 0;
    n += hits[j];
  }
  return n;
}
