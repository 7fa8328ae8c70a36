// SPDX-License-Identifier: GPL-3.0-or-later
// png_phys::add: see png_phys.h. The chunk's CRC is PNG's (ISO 3309, the
// polynomial 0xedb88320, reflected), worked out here bit by bit.
#include "tests/support/png_phys.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace png_phys {

namespace {

// Splices a 21-byte pHYs chunk into a PNG held in memory and writes the file back in place. add
// reads the file, checks that IHDR comes first, builds the chunk with put_be32 and takes its
// checksum from crc32.
std::uint32_t crc32(const unsigned char *p, std::size_t n) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The subtraction gives an all-ones mask when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return c ^ 0xffffffffu;
}

void put_be32(std::vector<unsigned char> &b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
}

}  // namespace

bool add(const std::string &path, std::uint32_t x, std::uint32_t y, int unit, std::string *error) {
  std::vector<unsigned char> file;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
    std::fclose(f);
  }
  // The signature (8 bytes), then IHDR: length 13, type, data, CRC.
  constexpr std::size_t kAfterIhdr = 8 + 4 + 4 + 13 + 4;
  // An unopened file leaves the buffer empty and is refused here too. The type sits at 12, after
  // the signature and the length.
  if (file.size() < kAfterIhdr || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
    *error = path + ": not a PNG the tests wrote";
    return false;
  }
  std::vector<unsigned char> chunk;
  // Counts the data alone: 4 + 4 + 1 bytes.
  put_be32(chunk, 9);
  for (char c : {'p', 'H', 'Y', 's'}) chunk.push_back(static_cast<unsigned char>(c));
  put_be32(chunk, x);
  put_be32(chunk, y);
  chunk.push_back(static_cast<unsigned char>(unit));
  // The CRC covers type and data, so the length is skipped.
  put_be32(chunk, crc32(chunk.data() + 4, chunk.size() - 4));
  file.insert(file.begin() + kAfterIhdr, chunk.begin(), chunk.end());
  std::FILE *f = std::fopen(path.c_str(), "wb");
  bool written = f != nullptr && std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first so it runs even after a short write; buffered data may fail only then.
  if (f != nullptr) written = std::fclose(f) == 0 && written;
  if (!written) *error = path + ": cannot write";
  return written;
}

}  // namespace png_phys
