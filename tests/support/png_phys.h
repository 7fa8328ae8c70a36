// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a pHYs chunk (the resolution) into a PNG file the tests wrote, right
// after its IHDR chunk, so that fixtures and samples can store a
// resolution in pixels per metre, or an aspect ratio only (unit 0).
#pragma once

#include <cstdint>
#include <string>

namespace png_phys {

// Rewrites the PNG at `path` with a pHYs chunk of `x` and `y` pixels per
// unit, the unit 1 for the metre or 0 for none. The file must have no pHYs
// chunk yet.
bool add(const std::string &path, std::uint32_t x, std::uint32_t y, int unit, std::string *error);

}  // namespace png_phys
