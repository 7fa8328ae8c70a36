// SPDX-License-Identifier: GPL-3.0-or-later
// The direct engine's image side: reading a file (or bytes) with libvips the
// way the GIMP route would see it, and smoothing it with blenvex's row
// functions into an output file that appears whole or not at all (the
// measuring is measure.h's).
//
// Images stream through libvips in strips, so memory follows the width of an
// image, not its height. Nothing here includes a GIMP header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <vips/vips8>

#include "edge_smooth/core/pixel_rule.h"

// What the engine does with an input.
enum class Verdict {
  kDirect,   // read here: `image` holds it
  kGimp,     // a kind of file only GIMP reads (XCF, BMP, ...): `reason` says which
  kRefused,  // samples of a kind the engine does not work on (signed, complex)
  kFailed,   // missing, damaged, or not an image: `reason` says why
};

struct Opened {
  Verdict verdict = Verdict::kFailed;
  std::string reason;
  vips::VImage image;  // 1 to 4 bands, alpha last
  int bands = 0;
  bool has_alpha = false;
  ChannelType type = ChannelType::kU8;  // each sample in its own precision
  int pixel_bytes = 0;
};

// Starts libvips for this process: no operation cache (it would keep every
// image of a long run open), no loaders outside the engine's list, and
// `threads` worker threads per image.
bool engine_init(const char *argv0, int threads);

// Opens an image for one pass from a file, or from bytes that stay alive for
// the pass. `name` is the file's name: its extension says whether a file
// libvips cannot read is one for GIMP. Clears the error state of the
// previous file first.
Opened open_file(const std::string &path);
Opened open_memory(const void *data, std::size_t size, const std::string &name);

// Whether the direct engine writes files with this name's extension itself;
// `why` says otherwise.
bool can_write(const std::string &name, std::string *why);

// Smooths `in` with the given edges (repeated, or wrapped round for a tile,
// which reads the image into memory whole first) and writes the result to
// `dest`, in the format its extension names: first to a hidden temporary file in the same folder,
// renamed onto `dest` once complete (output_file.h). On failure `stage` is "load" (the input turned
// out damaged while it was read), "write" (the output could not be written: `why` is the system's
// reason, such as "No space left on device") or "save" (libvips could not encode it), and `why`
// says what went wrong.
bool smooth_to_file(const Opened &in, const std::string &dest, Edges edges, std::string *stage,
                    std::string *why);

// The same smoothing into a memory buffer in the format of `suffix` (".png"),
// for tests and the fuzz target.
bool smooth_to_memory(const Opened &in, const char *suffix, Edges edges, std::string *bytes,
                      std::string *why);

// Whether `in` turned out damaged while its pixels were read (libvips
// killed the image or left an error); `why` then says how.
bool input_damaged(const Opened &in, std::string *why);
