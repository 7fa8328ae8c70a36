// SPDX-License-Identifier: GPL-3.0-or-later
// The GIMP 3 tests' tool for exact pixels in raw files (raw_pixels.h):
//
//   blenvex3_check make PATTERN W H ENCODING OUT.raw
//       a test picture: art (blocks of a few colours, one transparent where
//       there is alpha), noise (two colours at random) or flat; ENCODING is a
//       float babl encoding ("RGBA float", "Y float", ...)
//   blenvex3_check compare BEFORE.raw AFTER.raw X1 Y1 X2 Y2 [--min-changed N] [--wrap]
//       AFTER must be exactly what the plain reference rule makes of BEFORE
//       inside the bounds (and BEFORE outside them), in BEFORE's own
//       encoding: 8-bit pixels by the rule the GIMP 2.10 tests use,
//       deeper ones by the typed rule, half pixels worked on as float and
//       rounded back to half by babl. With --wrap (bounds: the whole
//       image) BEFORE is a tile: AFTER must be the middle of a 3 x 3 grid of
//       copies of BEFORE smoothed by the plain rule, and that must differ
//       from BEFORE smoothed alone (the fixture shows the wrap)
//   blenvex3_check box BEFORE.raw AFTER.raw MASK.raw OX OY X1 Y1 X2 Y2
//                      [--min-changed N] [--box-differs N] [--wrap]
//       a filter run inside a selection as GIMP runs one: AFTER must be
//       the plain rule applied to BEFORE's box X1..X2, Y1..Y2 alone, its
//       edge pixels repeated beyond it on all four sides (with --wrap: the
//       box as a tile, the middle of nine copies of it), taken where the
//       selection MASK (in image coordinates; the layer sits at OX, OY)
//       is full and BEFORE where it is empty. --box-differs N asks that the
//       box's clamped edges change at least N pixels against the rule with
//       the layer's real neighbours (the fixture shows the difference).
//   blenvex3_check same A.raw B.raw
//       the two files hold the same encoding and the same bytes
//
// Exit status 0 on success, 1 on a mismatch, 2 on bad usage or files.
#include <babl/babl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/gimp3/raw_pixels.h"
#include "tests/support/plain_rule.h"
#include "tests/support/plain_rule_typed.h"

namespace {

int usage() {
  std::fprintf(
      stderr,
      "usage: blenvex3_check make art|noise|flat W H ENCODING OUT.raw\n"
      "       blenvex3_check compare BEFORE.raw AFTER.raw X1 Y1 X2 Y2 [--min-changed N] [--wrap]\n"
      "       blenvex3_check box BEFORE.raw AFTER.raw MASK.raw OX OY X1 Y1 X2 Y2 [--min-changed N]"
      " [--box-differs N] [--wrap]\n"
      "       blenvex3_check same A.raw B.raw\n");
  return 2;
}

bool load(const char *path, raw::Image *img, const Babl **format) {
  if (!raw::read(path, img)) {
    std::fprintf(stderr, "blenvex3_check: cannot read %s\n", path);
    return false;
  }
  *format = babl_format(img->encoding.c_str());
  if (img->bytes.size() != static_cast<std::size_t>(img->width) * img->height *
                               babl_format_get_bytes_per_pixel(*format)) {
    std::fprintf(stderr, "blenvex3_check: %s holds %zu bytes, not %dx%d %s pixels\n", path,
                 img->bytes.size(), img->width, img->height, img->encoding.c_str());
    return false;
  }
  return true;
}

// Whether the two images have the same size and encoding; where they do
// not, says how they differ.
bool alike(const raw::Image &before, const raw::Image &after) {
  if (before.encoding == after.encoding && before.width == after.width &&
      before.height == after.height)
    return true;
  std::fprintf(stderr, "blenvex3_check: before is %dx%d %s, after %dx%d %s\n", before.width,
               before.height, before.encoding.c_str(), after.width, after.height,
               after.encoding.c_str());
  return false;
}

int make(const std::string &pattern, int w, int h, const char *encoding, const char *out) {
  const Babl *format = babl_format(encoding);
  const int n = babl_format_get_n_components(format);
  const bool alpha = babl_format_has_alpha(format);
  if (std::string(babl_get_name(babl_format_get_type(format, 0))) != "float") return usage();
  // Colours as float channel values; the last is transparent with colour.
  const float palette[4][4] = {{0.1f, 0.7f, 0.2f, 1.0f},
                               {0.85f, 0.15f, 0.4f, 1.0f},
                               {0.3f, 0.3f, 0.9f, 0.6f},
                               {0.5f, 0.2f, 0.1f, 0.0f}};
  std::mt19937 rng(4096u + w * 7u + h);
  std::vector<float> v(static_cast<std::size_t>(w) * h * n);
  const int colours = pattern == "flat" ? 1 : pattern == "noise" ? 2 : (alpha ? 4 : 3);
  // Art: blocks of 3x2 pixels, so that runs, steps and corners abound.
  std::vector<int> block(static_cast<std::size_t>((w + 2) / 3 + 1) * ((h + 1) / 2 + 1));
  for (int &b : block) b = static_cast<int>(rng() % colours);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = pattern == "art"
                        ? block[static_cast<std::size_t>(y / 2) * ((w + 2) / 3 + 1) + x / 3]
                        : static_cast<int>(rng() % colours);
      float *p = v.data() + (static_cast<std::size_t>(y) * w + x) * n;
      for (int j = 0; j < n; ++j) p[j] = (alpha && j == n - 1) ? palette[c][3] : palette[c][j % 3];
    }
  raw::Image img;
  img.width = w;
  img.height = h;
  img.encoding = encoding;
  img.bytes.resize(v.size() * sizeof(float));
  std::memcpy(img.bytes.data(), v.data(), img.bytes.size());
  if (!raw::write(out, img)) {
    std::fprintf(stderr, "blenvex3_check: cannot write %s\n", out);
    return 2;
  }
  return 0;
}

template <typename T>
std::vector<unsigned char> typed(const std::vector<unsigned char> &bytes, int w, int h, int n,
                                 bool alpha, const int b[4]) {
  std::vector<T> v(bytes.size() / sizeof(T));
  std::memcpy(v.data(), bytes.data(), bytes.size());
  const std::vector<T> out =
      plain_typed::smooth_image<T>(v, w, h, n, alpha, b[0], b[1], b[2], b[3]);
  std::vector<unsigned char> r(bytes.size());
  std::memcpy(r.data(), out.data(), r.size());
  return r;
}

std::vector<unsigned char> expected(const raw::Image &img, const Babl *format, const int b[4]) {
  const int n = babl_format_get_n_components(format);
  const bool alpha = babl_format_has_alpha(format);
  const std::string type = babl_get_name(babl_format_get_type(format, 0));
  const int w = img.width, h = img.height;
  if (type == "u8") return plain::smooth_image(img.bytes, w, h, n, alpha, b[0], b[1], b[2], b[3]);
  if (type == "u16") return typed<std::uint16_t>(img.bytes, w, h, n, alpha, b);
  if (type == "u32") return typed<std::uint32_t>(img.bytes, w, h, n, alpha, b);
  if (type == "float") return typed<float>(img.bytes, w, h, n, alpha, b);
  if (type == "double") return typed<double>(img.bytes, w, h, n, alpha, b);
  // half: widened to float (exact), smoothed, rounded back by babl.
  std::string enc = img.encoding;
  enc.replace(enc.rfind("half"), 4, "float");
  const Babl *wide = babl_format(enc.c_str());
  const long pixels = static_cast<long>(w) * h;
  std::vector<unsigned char> f(static_cast<std::size_t>(pixels) *
                               babl_format_get_bytes_per_pixel(wide));
  babl_process(babl_fish(format, wide), img.bytes.data(), f.data(), pixels);
  const std::vector<unsigned char> done = typed<float>(f, w, h, n, alpha, b);
  std::vector<unsigned char> r(img.bytes.size());
  babl_process(babl_fish(wide, format), done.data(), r.data(), pixels);
  return r;
}

// The plain rule's result for a tile: nine copies of IMG side by side
// smoothed as one image, cut back to the middle copy.
std::vector<unsigned char> expected_tiled(const raw::Image &img, const Babl *format) {
  const int w = img.width, h = img.height, bpp = babl_format_get_bytes_per_pixel(format);
  raw::Image grid = img;
  grid.width = 3 * w;
  grid.height = 3 * h;
  grid.bytes.resize(img.bytes.size() * 9);
  for (int y = 0; y < 3 * h; ++y)
    for (int x = 0; x < 3 * w; ++x)
      std::memcpy(&grid.bytes[(static_cast<std::size_t>(y) * 3 * w + x) * bpp],
                  &img.bytes[(static_cast<std::size_t>(y % h) * w + x % w) * bpp], bpp);
  const int all[4] = {0, 0, 3 * w, 3 * h};
  const std::vector<unsigned char> done = expected(grid, format, all);
  std::vector<unsigned char> middle;
  for (int y = h; y < 2 * h; ++y)
    middle.insert(middle.end(), done.begin() + (static_cast<std::size_t>(y) * 3 * w + w) * bpp,
                  done.begin() + (static_cast<std::size_t>(y) * 3 * w + 2 * w) * bpp);
  return middle;
}

int compare(int argc, char **argv) {
  if (argc < 8) return usage();
  int b[4];
  for (int k = 0; k < 4; ++k) b[k] = std::atoi(argv[4 + k]);
  long min_changed = 0;
  bool wrap = false;
  for (int k = 8; k < argc; ++k) {
    if (std::string(argv[k]) == "--min-changed" && k + 1 < argc)
      min_changed = std::atol(argv[++k]);
    else if (std::string(argv[k]) == "--wrap")
      wrap = true;
    else
      return usage();
  }
  raw::Image before, after;
  const Babl *fb, *fa;
  if (!load(argv[2], &before, &fb) || !load(argv[3], &after, &fa)) return 2;
  if (!alike(before, after)) return 1;
  if (b[0] < 0 || b[1] < 0 || b[2] > before.width || b[3] > before.height || b[0] > b[2] ||
      b[1] > b[3])
    return usage();
  if (wrap && (b[0] != 0 || b[1] != 0 || b[2] != before.width || b[3] != before.height))
    return usage();
  const std::vector<unsigned char> want =
      wrap ? expected_tiled(before, fb) : expected(before, fb, b);
  if (wrap && want == expected(before, fb, b)) {
    std::fprintf(stderr, "blenvex3_check: the fixture smooths alike with and without wrap\n");
    return 1;
  }
  const int bpp = babl_format_get_bytes_per_pixel(fb);
  long changed = 0, wrong = 0;
  for (long p = 0; p < static_cast<long>(before.width) * before.height; ++p) {
    const std::size_t at = static_cast<std::size_t>(p) * bpp;
    if (std::memcmp(want.data() + at, before.bytes.data() + at, bpp) != 0) ++changed;
    if (std::memcmp(want.data() + at, after.bytes.data() + at, bpp) != 0 && wrong++ == 0)
      std::fprintf(stderr, "blenvex3_check: %s pixel %ld,%ld differs from the plain rule\n",
                   before.encoding.c_str(), p % before.width, p / before.width);
  }
  if (wrong) {
    std::fprintf(stderr, "blenvex3_check: %ld pixels differ\n", wrong);
    return 1;
  }
  if (changed < min_changed) {
    std::fprintf(stderr, "blenvex3_check: the rule changes only %ld pixels, fewer than %ld\n",
                 changed, min_changed);
    return 1;
  }
  return 0;
}

// The selection as floats from 0 to 1, one a pixel in image coordinates.
bool mask_values(const char *path, raw::Image *mask, std::vector<float> *values) {
  if (!raw::read(path, mask)) {
    std::fprintf(stderr, "blenvex3_check: cannot read %s\n", path);
    return false;
  }
  const Babl *format = babl_format(mask->encoding.c_str());
  const long pixels = static_cast<long>(mask->width) * mask->height;
  if (babl_format_get_n_components(format) != 1 ||
      mask->bytes.size() !=
          static_cast<std::size_t>(pixels) * babl_format_get_bytes_per_pixel(format)) {
    std::fprintf(stderr, "blenvex3_check: %s is not a %dx%d one-channel mask\n", path, mask->width,
                 mask->height);
    return false;
  }
  values->resize(static_cast<std::size_t>(pixels));
  babl_process(babl_fish(format, babl_format("Y float")), mask->bytes.data(), values->data(),
               pixels);
  return true;
}

int box(int argc, char **argv) {
  if (argc < 11) return usage();
  const int ox = std::atoi(argv[5]), oy = std::atoi(argv[6]);
  int b[4];
  for (int k = 0; k < 4; ++k) b[k] = std::atoi(argv[7 + k]);
  long min_changed = 0, min_differs = 0;
  bool wrap = false;
  for (int k = 11; k < argc; ++k) {
    const std::string opt = argv[k];
    if (opt == "--min-changed" && k + 1 < argc)
      min_changed = std::atol(argv[++k]);
    else if (opt == "--box-differs" && k + 1 < argc)
      min_differs = std::atol(argv[++k]);
    else if (opt == "--wrap")
      wrap = true;
    else
      return usage();
  }
  raw::Image before, after, mask;
  const Babl *fb, *fa;
  std::vector<float> m;
  if (!load(argv[2], &before, &fb) || !load(argv[3], &after, &fa) ||
      !mask_values(argv[4], &mask, &m))
    return 2;
  if (!alike(before, after)) return 1;
  const int w = before.width, h = before.height;
  if (b[0] < 0 || b[1] < 0 || b[2] > w || b[3] > h || b[0] >= b[2] || b[1] >= b[3]) return usage();
  const int bpp = babl_format_get_bytes_per_pixel(fb);
  // The box alone, as an image of its own: the plain rule repeats its edges.
  raw::Image crop;
  crop.width = b[2] - b[0];
  crop.height = b[3] - b[1];
  crop.encoding = before.encoding;
  for (int y = b[1]; y < b[3]; ++y) {
    const auto *row = before.bytes.data() + (static_cast<std::size_t>(y) * w + b[0]) * bpp;
    crop.bytes.insert(crop.bytes.end(), row, row + static_cast<std::size_t>(crop.width) * bpp);
  }
  const int whole_crop[4] = {0, 0, crop.width, crop.height};
  const std::vector<unsigned char> boxed =
      wrap ? expected_tiled(crop, fb) : expected(crop, fb, whole_crop);
  // The same pixels with the layer's real neighbours, for --box-differs.
  const int whole[4] = {0, 0, w, h};
  const std::vector<unsigned char> real = expected(before, fb, whole);
  long changed = 0, wrong = 0, differs = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int mx = x + ox, my = y + oy;
      const float sel = (mx >= 0 && my >= 0 && mx < mask.width && my < mask.height)
                            ? m[static_cast<std::size_t>(my) * mask.width + mx]
                            : 0.0f;
      const bool inside = x >= b[0] && x < b[2] && y >= b[1] && y < b[3];
      if ((sel != 0.0f && !inside) || (sel != 0.0f && sel != 1.0f)) {
        std::fprintf(
            stderr, "blenvex3_check: mask %g at layer pixel %d,%d (box %d,%d-%d,%d): %s\n", sel, x,
            y, b[0], b[1], b[2], b[3],
            inside ? "only full or empty selections are judged" : "selected outside the box");
        return 2;
      }
      const std::size_t at = (static_cast<std::size_t>(y) * w + x) * bpp;
      const unsigned char *want = before.bytes.data() + at;
      if (sel == 1.0f) {
        want = boxed.data() + (static_cast<std::size_t>(y - b[1]) * crop.width + (x - b[0])) * bpp;
        if (std::memcmp(want, real.data() + at, bpp) != 0) ++differs;
      }
      if (std::memcmp(want, before.bytes.data() + at, bpp) != 0) ++changed;
      if (std::memcmp(want, after.bytes.data() + at, bpp) != 0 && wrong++ == 0)
        std::fprintf(stderr, "blenvex3_check: %s pixel %d,%d differs from the rule on the box\n",
                     before.encoding.c_str(), x, y);
    }
  if (wrong) {
    std::fprintf(stderr, "blenvex3_check: %ld pixels differ\n", wrong);
    return 1;
  }
  if (changed < min_changed || differs < min_differs) {
    std::fprintf(
        stderr,
        "blenvex3_check: the rule changes %ld pixels (at least %ld asked), the box's edges %ld "
        "(at least %ld asked)\n",
        changed, min_changed, differs, min_differs);
    return 1;
  }
  return 0;
}

// Byte for byte, whatever the encoding (indexed drawables have palette
// formats babl does not know by name).
int same(char **argv) {
  raw::Image a, b;
  for (int k : {2, 3})
    if (!raw::read(argv[k], k == 2 ? &a : &b)) {
      std::fprintf(stderr, "blenvex3_check: cannot read %s\n", argv[k]);
      return 2;
    }
  // An indexed drawable's format is named after its palette's address in
  // the process that saved it; its bytes are palette indices.
  const std::string indexed = "\\gimp-indexed-format";
  const bool both_indexed = a.encoding.rfind(indexed, 0) == 0 && b.encoding.rfind(indexed, 0) == 0;
  if ((!both_indexed && a.encoding != b.encoding) || a.width != b.width || a.height != b.height ||
      a.bytes != b.bytes) {
    std::fprintf(stderr, "blenvex3_check: %s and %s differ\n", argv[2], argv[3]);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  babl_init();
  if (argc < 2) return usage();
  const std::string cmd = argv[1];
  if (cmd == "make" && argc == 7)
    return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5], argv[6]);
  if (cmd == "compare") return compare(argc, argv);
  if (cmd == "box") return box(argc, argv);
  if (cmd == "same" && argc == 4) return same(argv);
  return usage();
}
