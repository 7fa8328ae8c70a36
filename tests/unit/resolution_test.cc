// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of the stored-resolution reader of metrivex-area's engine on
// headers built byte by byte here: PNG pHYs in metres or as an aspect only,
// JFIF densities per inch, per centimetre or as an aspect, an Exif block
// that wins over JFIF, TIFF directories in both byte orders and BigTIFF,
// with each resolution unit, and headers cut short; and the snapping of a
// resolution to a whole number.
#include "area_measure/core/area_core.h"
#include "batch_engine/resolution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Appends byte by byte (vector::insert of a few bytes trips a false
// array-bounds warning in GCC 12).
template <typename Seq>
void append(Bytes &b, const Seq &more) {
  for (auto c : more) b.push_back(static_cast<unsigned char>(c));
}

void put_be32(Bytes &b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
}

// A PNG's signature, IHDR, then the given chunks (CRCs are not checked
// here and left 0), then an IDAT.
Bytes png(const std::vector<std::pair<std::string, Bytes>> &chunks) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&](const std::string &type, const Bytes &data) {
    put_be32(b, static_cast<std::uint32_t>(data.size()));
    append(b, type);
    append(b, data);
    put_be32(b, 0);
  };
  chunk("IHDR", Bytes(13, 0));
  for (const auto &c : chunks) chunk(c.first, c.second);
  chunk("IDAT", Bytes(4, 0));
  return b;
}

Bytes phys(std::uint32_t x, std::uint32_t y, unsigned char unit) {
  Bytes b;
  put_be32(b, x);
  put_be32(b, y);
  b.push_back(unit);
  return b;
}

// A TIFF directory with the given entries (tag, type, value) and the
// RATIONALs they point to, in either byte order, classic or BigTIFF.
struct Entry {
  std::uint16_t tag, type;
  std::uint32_t num, den;  // a RATIONAL's parts, or a SHORT in num
};

Bytes tiff(bool little, bool big, const std::vector<Entry> &entries) {
  Bytes b;
  auto put = [&](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (little ? i : bytes - 1 - i);
      b.push_back(static_cast<unsigned char>(v >> shift));
    }
  };
  b.push_back(little ? 'I' : 'M');
  b.push_back(little ? 'I' : 'M');
  put(big ? 43 : 42, 2);
  if (big) {
    put(8, 2);
    put(0, 2);
    put(16, 8);  // the directory right after the header
  } else {
    put(8, 4);
  }
  const std::size_t entry_bytes = big ? 20 : 12;
  const std::size_t dir = b.size();
  const std::size_t values = dir + (big ? 8 : 2) + entry_bytes * entries.size() + (big ? 8 : 4);
  put(entries.size(), big ? 8 : 2);
  std::size_t next_value = values;
  for (const Entry &e : entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(1, big ? 8 : 4);
    if (e.type == 5 && !big) {
      put(next_value, 4);
      next_value += 8;
    } else if (e.type == 5) {
      put(e.num, 4);
      put(e.den, 4);
    } else {
      put(e.num, 2);
      put(0, big ? 6 : 2);
    }
  }
  put(0, big ? 8 : 4);  // no next directory
  for (const Entry &e : entries)
    if (e.type == 5 && !big) {
      put(e.num, 4);
      put(e.den, 4);
    }
  return b;
}

// A JPEG: start marker, then segments (marker, body), then the scan.
Bytes jpeg(const std::vector<std::pair<unsigned char, Bytes>> &segments) {
  Bytes b = {0xff, 0xd8};
  for (const auto &s : segments) {
    b.push_back(0xff);
    b.push_back(s.first);
    const std::size_t n = s.second.size() + 2;
    b.push_back(static_cast<unsigned char>(n >> 8));
    b.push_back(static_cast<unsigned char>(n));
    append(b, s.second);
  }
  const Bytes scan = {0xff, 0xda, 0, 2, 0xff, 0xd9};
  append(b, scan);
  return b;
}

Bytes jfif(unsigned char unit, std::uint16_t x, std::uint16_t y) {
  return {'J',
          'F',
          'I',
          'F',
          0,
          1,
          1,
          unit,
          static_cast<unsigned char>(x >> 8),
          static_cast<unsigned char>(x),
          static_cast<unsigned char>(y >> 8),
          static_cast<unsigned char>(y),
          0,
          0};
}

Bytes exif(const Bytes &tiff_bytes) {
  Bytes b = {'E', 'x', 'i', 'f', 0, 0};
  append(b, tiff_bytes);
  return b;
}

Bytes cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

struct Case {
  const char *what;
  Bytes bytes;
  bool found;
  double dpi_x, dpi_y;
  const char *why;  // part of the reason when nothing is found
};

TEST(StoredResolution, HeadersTable) {
  const std::vector<Entry> inch300x600 = {{282, 5, 300, 1}, {283, 5, 1200, 2}, {296, 3, 2, 0}};
  const std::vector<Entry> cm = {{282, 5, 11811, 100}, {283, 5, 11811, 100}, {296, 3, 3, 0}};
  const Case cases[] = {
      // 23622 pixels per metre is 599.9988 dpi, as stored; snapping is later.
      {"PNG in metres", png({{"pHYs", phys(23622, 23622, 1)}}), true, 599.9988, 599.9988, ""},
      {"PNG, x and y differ", png({{"pHYs", phys(11811, 23622, 1)}}), true, 299.9994, 599.9988, ""},
      {"PNG after other chunks", png({{"gAMA", Bytes(4, 0)}, {"pHYs", phys(5906, 5906, 1)}}), true,
       150.0124, 150.0124, ""},
      {"PNG with the aspect only", png({{"pHYs", phys(1, 1, 0)}}), false, 0, 0, "aspect"},
      {"PNG without pHYs", png({}), false, 0, 0, "without a pHYs"},
      {"PNG with 0 pixels per metre", png({{"pHYs", phys(0, 0, 1)}}), false, 0, 0, "without"},
      {"PNG pHYs cut short", cut(png({{"pHYs", phys(5906, 5906, 1)}}), 40), false, 0, 0, "without"},
      {"JFIF per inch", jpeg({{0xe0, jfif(1, 300, 600)}}), true, 300, 600, ""},
      {"JFIF per cm", jpeg({{0xe0, jfif(2, 118, 118)}}), true, 299.72, 299.72, ""},
      {"JFIF aspect only", jpeg({{0xe0, jfif(0, 1, 1)}}), false, 0, 0, "aspect"},
      {"JPEG without JFIF or Exif", jpeg({{0xdb, Bytes(65, 0)}}), false, 0, 0, "without"},
      {"Exif wins over JFIF, as in GIMP",
       jpeg({{0xe0, jfif(1, 72, 72)}, {0xe1, exif(tiff(true, false, inch300x600))}}), true, 300,
       600, ""},
      {"Exif without a resolution leaves JFIF",
       jpeg({{0xe0, jfif(1, 72, 72)}, {0xe1, exif(tiff(false, false, {{296, 3, 2, 0}}))}}), true,
       72, 72, ""},
      {"TIFF little-endian, inch", tiff(true, false, inch300x600), true, 300, 600, ""},
      {"TIFF big-endian, inch", tiff(false, false, inch300x600), true, 300, 600, ""},
      {"TIFF in centimetres", tiff(true, false, cm), true, 299.9994, 299.9994, ""},
      {"TIFF unit absent is the inch", tiff(false, false, {{282, 5, 400, 1}, {283, 5, 400, 1}}),
       true, 400, 400, ""},
      {"TIFF with X alone", tiff(true, false, {{282, 5, 250, 1}}), true, 250, 250, ""},
      {"TIFF unit none", tiff(true, false, {{282, 5, 1, 1}, {283, 5, 1, 1}, {296, 3, 1, 0}}), false,
       0, 0, "none"},
      {"TIFF without resolution", tiff(true, false, {{296, 3, 2, 0}}), false, 0, 0, "without"},
      {"TIFF with a zero denominator", tiff(true, false, {{282, 5, 300, 0}}), false, 0, 0,
       "without"},
      {"BigTIFF little-endian", tiff(true, true, inch300x600), true, 300, 600, ""},
      {"BigTIFF big-endian, cm", tiff(false, true, cm), true, 299.9994, 299.9994, ""},
      {"TIFF directory past the end", Bytes{'I', 'I', 42, 0, 0xff, 0xff, 0, 0}, false, 0, 0,
       "cannot be read"},
      {"GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, false, 0, 0, "stores no"},
      {"nothing", Bytes{}, false, 0, 0, "stores no"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    StoredResolution r;
    std::string why;
    const bool found = parse_stored_resolution(c.bytes.data(), c.bytes.size(), &r, &why);
    ASSERT_EQ(found, c.found) << why;
    if (found) {
      EXPECT_NEAR(r.dpi_x, c.dpi_x, 1e-9);
      EXPECT_NEAR(r.dpi_y, c.dpi_y, 1e-9);
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

// Every prefix of a valid header is read without a fault (ASan watches the
// bounds), found or not.
TEST(StoredResolution, PrefixesAreSafe) {
  const Bytes files[] = {
      png({{"pHYs", phys(5906, 5906, 1)}}),
      jpeg({{0xe0, jfif(1, 300, 300)}, {0xe1, exif(tiff(true, false, {{282, 5, 300, 1}}))}}),
      tiff(false, false, {{282, 5, 300, 1}, {283, 5, 300, 1}, {296, 3, 2, 0}}),
      tiff(true, true, {{282, 5, 300, 1}}),
  };
  for (const Bytes &f : files)
    for (std::size_t n = 0; n <= f.size(); ++n) {
      const Bytes prefix(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
      StoredResolution r;
      std::string why;
      parse_stored_resolution(prefix.data(), prefix.size(), &r, &why);
    }
}

TEST(StoredResolution, SnapsWithinTwoHundredthsOfAWholeNumber) {
  const struct {
    double stored, used;
  } cases[] = {
      {599.9988, 600},
      {150.0124, 150},
      {299.9994, 300},
      {300.019, 300},
      {299.981, 300},
      {299.97, 299.97},
      {300.03, 300.03},
      {76.2, 76.2},
      {299.72, 299.72},
      {72, 72},
      {1e6 + 0.01, 1e6},
      // never to 0, which would be no resolution at all
      {0.01, 0.01},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_DOUBLE_EQ(snap_resolution(c.stored), c.used);
  }
}

}  // namespace
