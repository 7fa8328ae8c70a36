// SPDX-License-Identifier: GPL-3.0-or-later
// Exact 8-bit PNG reading and writing with libpng's classic interface. The
// simplified interface is avoided on purpose: it may apply gamma or colour
// handling, and the tests need the file's bytes untouched.
#include "tests/support/png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "tests/support/png_guard.h"

namespace png_io {
namespace {

struct FileCloser {
  // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never gets here.
  // The result of fclose is dropped, so write errors have to be caught before the handle goes out
  // of scope.
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp. The message is kept here so the caller
// can hand it on; the warnings (for instance about unknown chunks) are not
// errors for these tests and are dropped.
struct ErrorSink {
  // A plain array needs no destructor and no allocation while an error is being handled. on_error
  // cuts longer messages to 255 characters.
  char message[256] = "";
};

// libpng requires that its error handler does not return. The jump lands in run_guarded, which
// then returns false, and the message waits in the sink that was passed when the png struct was
// created.
void on_error(png_structp png, png_const_charp msg) {
  auto *sink = static_cast<ErrorSink *>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", msg);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The result is 0 for types with no direct byte layout, such as palette, and read_stream refuses
// the file on it.
int bpp_of_color_type(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 0;
  }
}

// The libpng part of reading. The calls that may longjmp run inside
// run_guarded (png_guard.h); the row pointers live here, outside the jump.
bool read_stream(std::FILE *f, Image *image, ErrorSink *sink, std::string *why) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, sink, on_error, on_warning);
  if (!png) {
    *why = "cannot create a libpng reader";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    // No info struct exists yet, so only the reader is released.
    png_destroy_read_struct(&png, nullptr, nullptr);
    *why = "cannot create a libpng info block";
    return false;
  }
  // The rows and the refusal are declared outside the step because a jump out of it runs no
  // destructors. The refusal is a pointer to a literal, so setting it inside the step allocates
  // nothing.
  std::vector<png_bytep> rows;
  const char *refusal = nullptr;
  const bool ran = run_guarded(png, [&](png_structp p) {
    png_init_io(p, f);
    png_read_info(p, info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    png_get_IHDR(p, info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
    const int bpp = bpp_of_color_type(color_type);
    // An 8-bit palette image passes the depth test and is caught by bpp 0. A tRNS chunk is refused
    // because an RGB file with one would load as 3 bytes per pixel and lose its transparency.
    if (bit_depth != 8)
      refusal = "not 8 bits per channel";
    else if (bpp == 0)
      refusal = "not grey, grey+alpha, RGB or RGBA (palette?)";
    else if (png_get_valid(p, info, PNG_INFO_tRNS))
      refusal = "has a tRNS chunk (transparency outside an alpha channel)";
    if (refusal) return;
    // This must come before png_read_update_info, which settles the transformations.
    // png_read_image then makes every pass, so interlaced files are read as well.
    png_set_interlace_handling(p);
    png_read_update_info(p, info);
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->bpp = bpp;
    // The buffer gets its full size before any row pointer is taken, since a later resize could
    // move it. A 5 x 2 RGB image takes 30 bytes, with rows at 0 and 15.
    image->pixels.assign(static_cast<std::size_t>(width) * height * bpp, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
      rows[y] = image->pixels.data() + static_cast<std::size_t>(y) * width * bpp;
    png_read_image(p, rows.data());
    // Reading on to the end of the file makes damage after the pixel data an error too.
    png_read_end(p, nullptr);
  });
  // Control comes here after success, refusal and a libpng error alike, so this one call frees
  // both structs. After an error the caller's image may already be resized and partly filled.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ran || refusal) {
    *why = ran ? refusal : sink->message;
    return false;
  }
  return true;
}

bool write_stream(std::FILE *f, const Image &image, ErrorSink *sink, std::string *why) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_error, on_warning);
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
  // libpng takes non-const row pointers even for writing; it does not write
  // through them.
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y) rows[y] = const_cast<png_bytep>(image.at(0, y));
  const bool ran = run_guarded(png, [&](png_structp p) {
    png_init_io(p, f);
    // The lowest compression level saves time; PNG is lossless, so the pixels read back are the
    // same at any level.
    png_set_compression_level(p, 1);
    // write_png has already turned away a bpp without a colour type, so -1 does not get this far.
    png_set_IHDR(p, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, color_type_of_bpp(image.bpp),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    png_write_image(p, rows.data());
    png_write_end(p, nullptr);
  });
  png_destroy_write_struct(&png, &info);
  if (!ran) *why = sink->message;
  return ran;
}

}  // namespace

// The marker for an unsupported bpp is negative because 0 is itself a valid value,
// PNG_COLOR_TYPE_GRAY.
int color_type_of_bpp(int bpp) {
  switch (bpp) {
    case 1:
      return PNG_COLOR_TYPE_GRAY;
    case 2:
      return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3:
      return PNG_COLOR_TYPE_RGB;
    case 4:
      return PNG_COLOR_TYPE_RGB_ALPHA;
    default:
      return -1;
  }
}

bool read_samples(const std::string &path, Samples *image) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  ErrorSink sink;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::vector<png_bytep> rows;
  bool kind = false;
  const bool ran = run_guarded(png, [&](png_structp p) {
    png_init_io(p, f.get());
    png_read_info(p, info);
    const int depth = png_get_bit_depth(p, info);
    // Palette images, depths below 8 and interlaced files are turned down before any field of the
    // image is set.
    kind = png_get_color_type(p, info) != PNG_COLOR_TYPE_PALETTE && (depth == 8 || depth == 16) &&
           png_get_interlace_type(p, info) == PNG_INTERLACE_NONE;
    if (!kind) return;
    if (depth == 16) png_set_swap(p);  // the low byte first
    image->width = static_cast<int>(png_get_image_width(p, info));
    image->height = static_cast<int>(png_get_image_height(p, info));
    image->channels = png_get_channels(p, info);
    image->depth = depth;
    const std::size_t row_bytes =
        static_cast<std::size_t>(image->width) * image->channels * depth / 8;
    // For 16-bit RGB at width 10, row_bytes is 10 * 3 * 16 / 8 = 60.
    bytes.resize(row_bytes * image->height);
    rows.resize(image->height);
    for (int y = 0; y < image->height; ++y) rows[y] = bytes.data() + row_bytes * y;
    png_read_image(p, rows.data());
  });
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ran || !kind) return false;
  // The sample count follows from the bytes: 18 bytes at depth 16 give 9 samples. With the low
  // byte first, 0x1234 arrives as 34 12 and is put together by shifts, whatever the machine's byte
  // order.
  image->samples.resize(bytes.size() * 8 / image->depth);
  for (std::size_t i = 0; i < image->samples.size(); ++i)
    image->samples[i] = image->depth == 8
                            ? bytes[i]
                            : static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return true;
}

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
  // A short or foreign file gets a clear message here, before libpng is involved.
  if (std::fread(signature, 1, 8, f.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    *error = path + ": not a PNG file";
    return false;
  }
  // libpng has not been told that the signature was consumed, so it expects to read those eight
  // bytes itself.
  std::rewind(f.get());
  ErrorSink sink;
  std::string why;
  if (!read_stream(f.get(), image, &sink, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

bool write_png(const std::string &path, const Image &image, std::string *error) {
  // write_stream takes its row pointers without further checks, so the buffer must match the size
  // exactly. Testing before fopen matters as well: "wb" empties an existing file, and a refused
  // image leaves it alone.
  if (color_type_of_bpp(image.bpp) < 0 || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.bpp) {
    *error = path + ": image has no valid size or layout";
    return false;
  }
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    *error = path + ": cannot create";
    return false;
  }
  ErrorSink sink;
  std::string why;
  if (!write_stream(f.get(), image, &sink, &why)) {
    *error = path + ": " + why;
    return false;
  }
  // Data may still sit in the stdio buffer, so a full disk can show up only at this flush.
  if (std::fflush(f.get()) != 0) {
    *error = path + ": write failed";
    return false;
  }
  return true;
}

}  // namespace png_io
