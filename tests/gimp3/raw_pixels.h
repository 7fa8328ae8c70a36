// SPDX-License-Identifier: GPL-3.0-or-later
// The raw pixel files the GIMP 3 tests move exact pixels in and out of GIMP
// with: a text header "BLXRAW\n<width> <height>\n<babl encoding>\n" followed
// by width x height pixels in that encoding, row-major, as GeglBuffer gives
// them. Header-only, used by the test plug-in and the checker.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace raw {

struct Image {
  int width = 0, height = 0;
  std::string encoding;  // e.g. "R'G'B'A u16"
  std::vector<unsigned char> bytes;
};

inline bool write(const char *path, const Image &img) {
  std::FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  std::fprintf(f, "BLXRAW\n%d %d\n%s\n", img.width, img.height, img.encoding.c_str());
  const bool ok = std::fwrite(img.bytes.data(), 1, img.bytes.size(), f) == img.bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Reads the header and the rest of the file as the pixel bytes.
inline bool read(const char *path, Image *img) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  char magic[8] = {0};
  char encoding[128] = {0};
  bool ok = std::fscanf(f, "%7s %d %d ", magic, &img->width, &img->height) == 3 &&
            std::string(magic) == "BLXRAW" && std::fgets(encoding, sizeof encoding, f) != nullptr;
  if (ok) {
    img->encoding = encoding;
    if (!img->encoding.empty() && img->encoding.back() == '\n') img->encoding.pop_back();
    img->bytes.clear();
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
      img->bytes.insert(img->bytes.end(), buf, buf + n);
  }
  std::fclose(f);
  return ok;
}

}  // namespace raw
