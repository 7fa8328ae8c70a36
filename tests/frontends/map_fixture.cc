// SPDX-License-Identifier: GPL-3.0-or-later
// Map fixtures for the front-end tests and benches, the same bytes on every
// run: small pictures drawn from text, and large sheets tiled from a
// picture, saved as PNG (exactly, with libpng: with or without a pHYs chunk,
// in pixels per metre or as an aspect only), TIFF or JPEG (with libvips,
// the resolution in the file's own terms).
//
//   map_fixture picture OUT DPI_X DPI_Y [HOW]  < PICTURE
//       PICTURE is rows of text, one character a pixel: '.' white, 'r'
//       #ff0000, 'b' #0000ff, 'g' #00ff00, 'k' #000000. DPI 0 stores no
//       resolution (PNG only). HOW: "aspect", a PNG pHYs chunk of unit
//       unknown; "cm", a TIFF's resolution in pixels per centimetre; for a
//       JPEG, an Exif resolution (the default, as libvips writes it), or
//       "jfif", "jfif-cm", "jfif-aspect": a JFIF density in dots per inch,
//       per centimetre, or an aspect only, and no Exif block.
//   map_fixture tile IN.png OUT SIZE DPI
//       IN repeated across and down to SIZE x SIZE pixels.
//
// A PNG's pHYs holds whole pixels per metre: DPI / 0.0254, rounded.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <vips/vips8>

#include "tests/support/png_io.h"
#include "tests/support/png_phys.h"

namespace {

[[noreturn]] void fail(const std::string &why) {
  std::fprintf(stderr, "map_fixture: %s\n", why.c_str());
  std::exit(2);
}

bool ends_with(const std::string &s, const std::string &end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::uint32_t per_metre(double dpi) {
  return static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
}

// Saves 8-bit RGB pixels as the name's format says.
void save(const std::string &out, int w, int h, const std::vector<std::uint8_t> &rgb, double dpi_x,
          double dpi_y, const std::string &how) {
  if (ends_with(out, ".png")) {
    png_io::Image im = png_io::make_image(w, h, 3);
    im.pixels = rgb;
    std::string error;
    if (!png_io::write_png(out, im, &error)) fail(error);
    if (dpi_x > 0 && dpi_y > 0 &&
        !png_phys::add(out, per_metre(dpi_x), per_metre(dpi_y), how == "aspect" ? 0 : 1, &error))
      fail(error);
    return;
  }
  if (dpi_x <= 0 || dpi_y <= 0) fail("TIFF and JPEG fixtures need a resolution");
  vips::VImage image = vips::VImage::new_from_memory(const_cast<std::uint8_t *>(rgb.data()),
                                                     rgb.size(), w, h, 3, VIPS_FORMAT_UCHAR);
  // libvips keeps resolutions in pixels per millimetre.
  image = image.copy(vips::VImage::option()
                         ->set("interpretation", VIPS_INTERPRETATION_sRGB)
                         ->set("xres", dpi_x / 25.4)
                         ->set("yres", dpi_y / 25.4));
  try {
    if (ends_with(out, ".tif") || ends_with(out, ".tiff")) {
      image.tiffsave(out.c_str(), vips::VImage::option()
                                      ->set("resunit", how == "cm" ? VIPS_FOREIGN_TIFF_RESUNIT_CM
                                                                   : VIPS_FOREIGN_TIFF_RESUNIT_INCH)
                                      ->set("strip", true));
    } else if (ends_with(out, ".jpg") && how.rfind("jfif", 0) == 0) {
      // No Exif block; a JFIF APP0 segment put in after the start marker
      // holds the density: in dots per inch, per centimetre (jfif-cm) or
      // as an aspect only (jfif-aspect, unit 0).
      void *buf = nullptr;
      std::size_t size = 0;
      image.write_to_buffer(".jpg", &buf, &size,
                            vips::VImage::option()->set("Q", 100)->set("strip", true));
      const std::string bytes(static_cast<const char *>(buf), size);
      g_free(buf);
      const int unit = how == "jfif-cm" ? 2 : how == "jfif-aspect" ? 0 : 1;
      const double per_unit = unit == 2 ? 2.54 : 1.0;
      const long x = std::lround(dpi_x / per_unit), y = std::lround(dpi_y / per_unit);
      const unsigned char app0[18] = {0xff,
                                      0xe0,
                                      0,
                                      16,
                                      'J',
                                      'F',
                                      'I',
                                      'F',
                                      0,
                                      1,
                                      1,
                                      static_cast<unsigned char>(unit),
                                      static_cast<unsigned char>(x >> 8),
                                      static_cast<unsigned char>(x),
                                      static_cast<unsigned char>(y >> 8),
                                      static_cast<unsigned char>(y),
                                      0,
                                      0};
      std::FILE *f = std::fopen(out.c_str(), "wb");
      if (f == nullptr) fail("cannot write " + out);
      std::fwrite(bytes.data(), 1, 2, f);
      std::fwrite(app0, 1, sizeof app0, f);
      std::fwrite(bytes.data() + 2, 1, bytes.size() - 2, f);
      if (std::fclose(f) != 0) fail("cannot write " + out);
    } else if (ends_with(out, ".jpg")) {
      // libvips writes the resolution into an Exif block.
      image.jpegsave(out.c_str(), vips::VImage::option()->set("Q", 100));
    } else {
      fail("unknown kind of output: " + out);
    }
  } catch (const vips::VError &e) {
    fail(e.what());
  }
}

void picture(int argc, char **argv) {
  if (argc < 5) fail("picture OUT DPI_X DPI_Y [aspect|cm] < PICTURE");
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(std::cin, line))
    if (!line.empty()) rows.push_back(line);
  if (rows.empty()) fail("an empty picture");
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  std::vector<std::uint8_t> rgb;
  for (const std::string &row : rows) {
    if (static_cast<int>(row.size()) != w) fail("rows of different lengths");
    for (char c : row) {
      std::uint8_t p[3];
      switch (c) {
        case '.':
          p[0] = p[1] = p[2] = 255;
          break;
        case 'r':
          p[0] = 255, p[1] = 0, p[2] = 0;
          break;
        case 'b':
          p[0] = 0, p[1] = 0, p[2] = 255;
          break;
        case 'g':
          p[0] = 0, p[1] = 255, p[2] = 0;
          break;
        case 'k':
          p[0] = p[1] = p[2] = 0;
          break;
        default:
          fail(std::string("no colour for '") + c + "'");
      }
      rgb.insert(rgb.end(), p, p + 3);
    }
  }
  save(argv[2], w, h, rgb, std::atof(argv[3]), std::atof(argv[4]), argc > 5 ? argv[5] : "");
}

void tile(int argc, char **argv) {
  if (argc != 6) fail("tile IN.png OUT SIZE DPI");
  png_io::Image in;
  std::string error;
  if (!png_io::read_png(argv[2], &in, &error)) fail(error);
  if (in.bpp != 3) fail("tile takes an RGB PNG");
  const int size = std::atoi(argv[4]);
  if (size < 1) fail("a size of 1 or more");
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const std::uint8_t *p = in.at(x % in.width, y % in.height);
      std::uint8_t *o = rgb.data() + (static_cast<std::size_t>(y) * size + x) * 3;
      o[0] = p[0], o[1] = p[1], o[2] = p[2];
    }
  const double dpi = std::atof(argv[5]);
  save(argv[3], size, size, rgb, dpi, dpi, "");
}

}  // namespace

int main(int argc, char **argv) {
  if (VIPS_INIT(argv[0])) fail("libvips failed to start");
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "picture")
    picture(argc, argv);
  else if (what == "tile")
    tile(argc, argv);
  else
    fail("usage: map_fixture picture|tile ...");
  return 0;
}
