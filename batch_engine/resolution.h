// SPDX-License-Identifier: GPL-3.0-or-later
// The scan resolution an image file stores, read from the file's own
// header: PNG's pHYs chunk (pixels per metre), TIFF's XResolution and
// YResolution with their ResolutionUnit (inch or centimetre), JPEG's Exif
// resolution or else its JFIF density (dots per inch or per centimetre), the
// order in which GIMP takes them. libvips reports a default
// where a file stores nothing, and a stored "aspect ratio only" (PNG's unit
// unknown, TIFF's unit none, JFIF's unit 0) the same way, so the header is
// read here instead: a file counts as having a resolution only when it says
// how many pixels go to a unit of length.
#pragma once

#include <cstddef>
#include <string>

struct StoredResolution {
  double dpi_x = 0, dpi_y = 0;  // dots per inch, as stored (not snapped)
};

// Reads the resolution stored in the file at `path`. Returns false, with
// `why` saying what the file has instead ("a PNG without a pHYs chunk", ...),
// when it stores none.
bool read_stored_resolution(const std::string &path, StoredResolution *out, std::string *why);

// The same on the first bytes of a file (all of it for a TIFF, whose
// directory may lie anywhere), for tests.
bool parse_stored_resolution(const unsigned char *data, std::size_t size, StoredResolution *out,
                             std::string *why);
