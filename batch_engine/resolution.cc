// SPDX-License-Identifier: GPL-3.0-or-later
// The scan resolution stored in a PNG, TIFF or JPEG header: see
// resolution.h. Every read is bounds-checked against the bytes at hand, so
// a damaged header gives "no resolution", never a fault.
#include "batch_engine/resolution.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kCentimetresPerInch = 2.54;

std::uint32_t be32(const unsigned char *p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
std::uint16_t be16(const unsigned char *p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

bool from_png(const unsigned char *d, std::size_t n, StoredResolution *out, std::string *why) {
  std::size_t at = 8;
  while (at + 8 <= n) {
    const std::uint32_t length = be32(d + at);
    const unsigned char *type = d + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "pHYs", 4) == 0) {
      if (length < 9 || at + 8 + 9 > n) break;
      const unsigned char *p = d + at + 8;
      const std::uint32_t x = be32(p), y = be32(p + 4);
      if (p[8] != 1) {
        *why = "a PNG whose pHYs chunk gives only the pixels' aspect, no unit of length";
        return false;
      }
      if (x == 0 || y == 0) break;
      out->dpi_x = x * kMetresPerInch;
      out->dpi_y = y * kMetresPerInch;
      return true;
    }
    if (length > n) break;
    at += 12 + static_cast<std::size_t>(length);
  }
  *why = "a PNG without a pHYs chunk";
  return false;
}

// Bytes at any offset of a file, or of a buffer: a TIFF's directory and
// values may lie anywhere in it.
struct Source {
  const unsigned char *data = nullptr;
  std::size_t size = 0;
  int fd = -1;
  bool read(std::uint64_t at, std::size_t bytes, unsigned char *to) const {
    if (fd >= 0) {
      if (at > static_cast<std::uint64_t>(INT64_MAX)) return false;
      return pread(fd, to, bytes, static_cast<off_t>(at)) == static_cast<ssize_t>(bytes);
    }
    if (at > size || bytes > size - at) return false;
    std::memcpy(to, data + at, bytes);
    return true;
  }
};

// A TIFF's first directory: XResolution (282) and YResolution (283), two
// RATIONALs, and ResolutionUnit (296): 1 none, 2 inch (the default), 3 cm.
// Classic TIFF and BigTIFF, either byte order.
bool from_tiff(const Source &src, StoredResolution *out, std::string *why) {
  unsigned char head[16];
  if (!src.read(0, 8, head)) {
    *why = "a TIFF whose header cannot be read";
    return false;
  }
  const bool little = head[0] == 'I';
  auto get = [&](std::uint64_t at, int bytes, std::uint64_t *v) {
    unsigned char b[8];
    if (!src.read(at, static_cast<std::size_t>(bytes), b)) return false;
    std::uint64_t r = 0;
    for (int i = 0; i < bytes; ++i) r |= std::uint64_t{b[little ? i : bytes - 1 - i]} << (8 * i);
    *v = r;
    return true;
  };
  std::uint64_t version = 0;
  get(2, 2, &version);
  const bool big = version == 43;
  std::uint64_t ifd = 0, count = 0;
  const bool head_ok = big ? get(8, 8, &ifd) : get(4, 4, &ifd);
  if (!head_ok || !get(ifd, big ? 8 : 2, &count)) {
    *why = "a TIFF whose first directory cannot be read";
    return false;
  }
  const std::uint64_t entry_bytes = big ? 20 : 12;
  const std::uint64_t first = ifd + (big ? 8 : 2);
  double res[2] = {0, 0};
  bool have[2] = {false, false};
  std::uint64_t unit = 2;
  for (std::uint64_t i = 0; i < count && i < 4096; ++i) {
    const std::uint64_t e = first + entry_bytes * i;
    std::uint64_t tag = 0, type = 0;
    if (!get(e, 2, &tag) || !get(e + 2, 2, &type)) break;
    const std::uint64_t value = e + (big ? 12 : 8);
    if (tag == 296 && type == 3) {
      get(value, 2, &unit);
    } else if ((tag == 282 || tag == 283) && type == 5) {
      // A RATIONAL is 8 bytes: in the entry in BigTIFF, at an offset in TIFF.
      std::uint64_t where = value;
      if (!big && !get(value, 4, &where)) continue;
      std::uint64_t num = 0, den = 0;
      if (!get(where, 4, &num) || !get(where + 4, 4, &den) || den == 0 || num == 0) continue;
      res[tag - 282] = static_cast<double>(num) / static_cast<double>(den);
      have[tag - 282] = true;
    }
  }
  if (!have[0] && !have[1]) {
    *why = "a TIFF without XResolution and YResolution";
    return false;
  }
  if (unit != 2 && unit != 3) {
    *why = "a TIFF whose resolution unit is none: it gives only the pixels' aspect";
    return false;
  }
  // One of the two alone stands for both.
  if (!have[0]) res[0] = res[1];
  if (!have[1]) res[1] = res[0];
  const double per_inch = unit == 2 ? 1.0 : kCentimetresPerInch;
  out->dpi_x = res[0] * per_inch;
  out->dpi_y = res[1] * per_inch;
  return true;
}

// A JPEG's resolution: its Exif block's (a TIFF directory inside an APP1
// segment), else its JFIF density (APP0). GIMP loads the JFIF density and
// then lets the Exif resolution replace it, and so does this.
bool from_jpeg(const unsigned char *d, std::size_t n, StoredResolution *out, std::string *why) {
  std::size_t at = 2;
  bool jfif = false, jfif_aspect = false;
  StoredResolution density;
  while (at + 4 <= n) {
    if (d[at] != 0xff) break;
    const unsigned char marker = d[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xda || marker == 0xd9) break;  // the image data, or its end
    const std::size_t length = be16(d + at + 2);
    if (length < 2 || at + 2 + length > n) break;
    const unsigned char *p = d + at + 4;
    const std::size_t body = length - 2;
    if (marker == 0xe0 && body >= 12 && std::memcmp(p, "JFIF\0", 5) == 0) {
      const int unit = p[7];
      const std::uint16_t x = be16(p + 8), y = be16(p + 10);
      if (unit != 1 && unit != 2) {
        jfif_aspect = true;
      } else if (x != 0 && y != 0) {
        const double per_inch = unit == 1 ? 1.0 : kCentimetresPerInch;
        density.dpi_x = x * per_inch;
        density.dpi_y = y * per_inch;
        jfif = true;
      }
    } else if (marker == 0xe1 && body > 6 + 8 && std::memcmp(p, "Exif\0\0", 6) == 0) {
      Source exif;
      exif.data = p + 6;
      exif.size = body - 6;
      std::string ignored;
      if (from_tiff(exif, out, &ignored)) return true;
    }
    at += 2 + length;
  }
  if (jfif) {
    *out = density;
    return true;
  }
  *why = jfif_aspect ? "a JPEG whose JFIF density gives only the pixels' aspect, no unit of length"
                     : "a JPEG without a JFIF density or an Exif resolution";
  return false;
}

bool is_tiff(const unsigned char *d, std::size_t n) {
  return n >= 8 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                    (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
}

bool parse_head(const unsigned char *d, std::size_t n, const Source &whole, StoredResolution *out,
                std::string *why) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (n >= 8 && std::memcmp(d, kPng, 8) == 0) return from_png(d, n, out, why);
  if (n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff) return from_jpeg(d, n, out, why);
  if (is_tiff(d, n)) return from_tiff(whole, out, why);
  *why = "a kind of file that stores no resolution the direct engine reads";
  return false;
}

}  // namespace

bool parse_stored_resolution(const unsigned char *d, std::size_t n, StoredResolution *out,
                             std::string *why) {
  Source whole;
  whole.data = d;
  whole.size = n;
  return parse_head(d, n, whole, out, why);
}

bool read_stored_resolution(const std::string &path, StoredResolution *out, std::string *why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = "the file cannot be read";
    return false;
  }
  // PNG and JPEG keep their resolution in the chunks or segments ahead of
  // the pixels, well within the first megabyte; a TIFF is read where its
  // directory points.
  std::vector<unsigned char> head(1 << 20);
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t r = pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  Source whole;
  whole.fd = fd;
  const bool found = parse_head(head.data(), got, whole, out, why);
  close(fd);
  return found;
}
