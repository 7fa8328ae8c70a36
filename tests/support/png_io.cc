// SPDX-License-Identifier: GPL-3.0-or-later
// Exact 8-bit PNG reading and writing with libpng's classic interface. The
// simplified interface is avoided on purpose: it may apply gamma or colour
// handling, and the tests need the file's bytes untouched.
#include "tests/support/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace png_io {
namespace {

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp. The message is kept here so the caller
// can hand it on; the warnings (for instance about unknown chunks) are not
// errors for these tests and are dropped.
struct ErrorSink {
  char message[256] = "";
};

void on_error(png_structp png, png_const_charp msg) {
  auto *sink = static_cast<ErrorSink *>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", msg);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

int bpp_of_color_type(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 0;
  }
}

int color_type_of_bpp(int bpp) {
  switch (bpp) {
    case 1: return PNG_COLOR_TYPE_GRAY;
    case 2: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3: return PNG_COLOR_TYPE_RGB;
    case 4: return PNG_COLOR_TYPE_RGB_ALPHA;
    default: return -1;
  }
}

// The libpng part of reading, kept free of C++ objects with destructors
// between setjmp and the calls that may longjmp. The row pointers live in a
// buffer the caller owns.
bool read_stream(std::FILE *f, Image *image, std::vector<png_bytep> *rows,
                 ErrorSink *sink, std::string *why) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, sink, on_error, on_warning);
  if (!png) {
    *why = "cannot create a libpng reader";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *why = "cannot create a libpng info block";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *why = sink->message;
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr,
               nullptr, nullptr);
  const int bpp = bpp_of_color_type(color_type);
  const char *refusal = nullptr;
  if (bit_depth != 8)
    refusal = "not 8 bits per channel";
  else if (bpp == 0)
    refusal = "not grey, grey+alpha, RGB or RGBA (palette?)";
  else if (png_get_valid(png, info, PNG_INFO_tRNS))
    refusal = "has a tRNS chunk (transparency outside an alpha channel)";
  if (refusal) {
    png_destroy_read_struct(&png, &info, nullptr);
    *why = refusal;
    return false;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->bpp = bpp;
  image->pixels.assign(static_cast<std::size_t>(width) * height * bpp, 0);
  rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    (*rows)[y] = image->pixels.data() + static_cast<std::size_t>(y) * width * bpp;
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool write_stream(std::FILE *f, const Image &image, std::vector<png_bytep> *rows,
                  ErrorSink *sink, std::string *why) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_error, on_warning);
  if (!png) {
    *why = "cannot create a libpng writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    *why = "cannot create a libpng info block";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *why = sink->message;
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               color_type_of_bpp(image.bpp), PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image.phys_x > 0 && image.phys_y > 0)
    png_set_pHYs(png, info, image.phys_x, image.phys_y,
                 image.phys_unit == 1 ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Image make_image(int width, int height, int bpp) {
  Image image;
  image.width = width;
  image.height = height;
  image.bpp = bpp;
  image.pixels.assign(static_cast<std::size_t>(width) * height * bpp, 0);
  return image;
}

bool read_png(const std::string &path, Image *image, std::string *error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    *error = path + ": cannot open";
    return false;
  }
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, f.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    *error = path + ": not a PNG file";
    return false;
  }
  std::rewind(f.get());
  ErrorSink sink;
  std::vector<png_bytep> rows;
  std::string why;
  if (!read_stream(f.get(), image, &rows, &sink, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

bool write_png(const std::string &path, const Image &image, std::string *error) {
  if (color_type_of_bpp(image.bpp) < 0 || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() !=
          static_cast<std::size_t>(image.width) * image.height * image.bpp) {
    *error = path + ": image has no valid size or layout";
    return false;
  }
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    *error = path + ": cannot create";
    return false;
  }
  // libpng takes non-const row pointers even for writing; it does not write
  // through them.
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(image.at(0, y));
  ErrorSink sink;
  std::string why;
  if (!write_stream(f.get(), image, &rows, &sink, &why)) {
    *error = path + ": " + why;
    return false;
  }
  if (std::fflush(f.get()) != 0) {
    *error = path + ": write failed";
    return false;
  }
  return true;
}

}  // namespace png_io
