// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG reader and writer the real-host checks rest on: every layout must
// come back byte for byte (colour bytes of transparent pixels too), and files
// that would need converting must be refused, not silently converted.
#include "tests/support/png_io.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Exercises png_io through real files in a temporary directory. The parameterised test writes a
// patterned image and reads it back, the refusal test builds its inputs with libpng itself because
// write_png takes only 8-bit layouts, and the last two tests damage or fake files with stdio. File
// names carry the process id, so test processes running at once do not overwrite each other, and
// within a process each case has its own suffix. An unset or empty TMPDIR falls back to /tmp.
std::string temp_path(const std::string &name) {
  const char *dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/png_io_test_" + std::to_string(getpid()) +
         "_" + name;
}

// Writes a PNG of an arbitrary colour type and depth with libpng directly,
// for the files png_io must refuse.
void write_raw(const std::string &path, int w, int h, int depth, int color_type, bool with_trns) {
  // ASSERT_NE in a helper returns from the helper only, so after a failed open the calling test
  // still goes on to read_png.
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, depth, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
  png_color_16 trans = {};
  if (with_trns) png_set_tRNS(png, info, nullptr, 0, &trans);
  png_write_info(png, info);
  // Eight bytes a pixel is the widest layout, 16-bit RGBA, so one zeroed row is long enough for
  // every type and depth; in a palette image the zeros select entry 0.
  std::vector<png_byte> row(static_cast<size_t>(w) * 8, 0);
  for (int y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, EveryByteComesBack) {
  const int bpp = GetParam();
  // Odd sizes so that row lengths are not multiples of anything convenient.
  png_io::Image im = png_io::make_image(37, 5, bpp);
  // 131 is odd, so 256 successive bytes all differ modulo 256 (7, 138, 13, ...) and a shifted or
  // swapped byte shows up.
  for (size_t i = 0; i < im.pixels.size(); ++i)
    im.pixels[i] = static_cast<std::uint8_t>(i * 131 + 7);
  if (im.has_alpha()) {
    // A fully transparent pixel with colour bytes that must survive.
    std::uint8_t *p = im.at(3, 2);
    // Stops before the alpha byte: RGBA gets 200, 201, 202 and grey+alpha just 200.
    for (int j = 0; j + 1 < bpp; ++j) p[j] = static_cast<std::uint8_t>(200 + j);
    p[bpp - 1] = 0;
  }
  const std::string path = temp_path("rt" + std::to_string(bpp) + ".png");
  std::string error;
  ASSERT_TRUE(png_io::write_png(path, im, &error)) << error;
  png_io::Image back;
  ASSERT_TRUE(png_io::read_png(path, &back, &error)) << error;
  std::remove(path.c_str());
  EXPECT_EQ(back.width, 37);
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.bpp, bpp);
  EXPECT_EQ(back.pixels, im.pixels);
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, RoundTrip, ::testing::Values(1, 2, 3, 4));

struct Refused {
  const char *name;
  int depth;
  int color_type;
  bool trns;
};

TEST(ReadPng, RefusesWhatWouldNeedConverting) {
  const Refused cases[] = {
      {"grey16", 16, PNG_COLOR_TYPE_GRAY, false},  {"rgba16", 16, PNG_COLOR_TYPE_RGB_ALPHA, false},
      {"grey1", 1, PNG_COLOR_TYPE_GRAY, false},    {"palette", 8, PNG_COLOR_TYPE_PALETTE, false},
      {"grey_trns", 8, PNG_COLOR_TYPE_GRAY, true},
  };
  // The grey_trns case has an accepted depth and colour type, so the tRNS chunk alone must cause
  // its refusal.
  for (const Refused &c : cases) {
    const std::string path = temp_path(std::string(c.name) + ".png");
    write_raw(path, 4, 3, c.depth, c.color_type, c.trns);
    png_io::Image im;
    std::string error;
    EXPECT_FALSE(png_io::read_png(path, &im, &error)) << c.name;
    // The message has to name the file, whatever the reason for refusing it.
    EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
    std::remove(path.c_str());
  }
}

TEST(ReadPng, ReportsMissingAndNonPngFiles) {
  png_io::Image im;
  std::string error;
  EXPECT_FALSE(png_io::read_png(temp_path("does-not-exist.png"), &im, &error));
  const std::string path = temp_path("text.png");
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Longer than the 8-byte PNG signature, so the file is refused for its content and not for being
  // too short.
  std::fputs("this is not a png file at all", f);
  std::fclose(f);
  EXPECT_FALSE(png_io::read_png(path, &im, &error));
  EXPECT_NE(error.find("not a PNG"), std::string::npos) << error;
  std::remove(path.c_str());
}

TEST(ReadPng, ReportsTruncatedFile) {
  png_io::Image im = png_io::make_image(64, 64, 3);
  for (size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = static_cast<std::uint8_t>(i * 7);
  const std::string path = temp_path("cut.png");
  std::string error;
  ASSERT_TRUE(png_io::write_png(path, im, &error)) << error;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // One mebibyte leaves ample room for the PNG of 64 * 64 * 3 = 12288 pixel bytes, so a single
  // fread gets the whole file.
  std::vector<char> bytes(1 << 20);
  const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  f = std::fopen(path.c_str(), "wb");
  // The first half still begins with the PNG signature, so the failure has to come from the
  // missing data, past the check for a non-PNG file.
  std::fwrite(bytes.data(), 1, n / 2, f);
  std::fclose(f);
  png_io::Image back;
  EXPECT_FALSE(png_io::read_png(path, &back, &error));
  std::remove(path.c_str());
}

}  // namespace
