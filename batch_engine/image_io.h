// SPDX-License-Identifier: GPL-3.0-or-later
// The direct engine's image side: reading a file (or bytes) with libvips the
// way the GIMP route would see it, smoothing it with blenvex's row
// functions into an output file that appears whole or not at all, and
// counting the pixels of one colour with metrivex's row count.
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

// Counts the pixels whose colour is (r, g, b), alpha ignored; a grey pixel
// v has the colour (v, v, v). 16-bit samples are compared with the colour
// in 16 bits (v * 257), as GIMP converts the foreground colour to the
// layer's format. `why` is set when the input turns out damaged while it is
// read; other sample types are not counted (false, `why` says so).
bool count_colour(const Opened &in, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                  std::int64_t *count, std::string *why);

// Whether `in` turned out damaged while its pixels were read (libvips
// killed the image or left an error); `why` then says how. For passes over
// the pixels other than count_colour's.
bool input_damaged(const Opened &in, std::string *why);

// Entry point for fuzzing the reading (starts libvips on its first call):
// opens the bytes as the engine opens a file, and when it is an image the engine reads, reads every
// pixel twice, once counting and twice smoothing into a PNG in memory (the edges repeated, then
// wrapped). Returns 0 when the bytes are an image read whole, 1 otherwise; never crashes on any
// bytes.
int read_for_fuzzing(const std::uint8_t *data, std::size_t size);
