// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the libgimp calls only metrivex makes (the procedural-db data
// store, the context's foreground colour, the image's selection channel and
// resolution, the host's gtkrc path), and helpers that set up a selection
// the way the host keeps one. Their state is in the area block of fake::State, cleared by
// fake::reset().
//
// What the stand-ins do:
// - gimp_procedural_db_set_data stores a copy of the bytes under the key;
//   get_data_size answers their length (0 for an unknown key); get_data
//   copies all the stored bytes into the caller's buffer, as the host does,
//   however long they are.
// - gimp_context_get_foreground answers State::foreground.
// - gimp_image_get_selection answers the channel add_selection made for the
//   image, or -1.
// - gimp_gtkrc answers State::gtkrc.
// - gimp_image_get_resolution answers State::image_resolution for the image
//   and TRUE; for an image without an entry, FALSE and 0, as the host does
//   for an image that is not there.
// gimp_rgb_get_uchar is libgimpcolor's own, linked for real.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_gimp.h"

namespace fake::area {

// Makes `channel_id` the selection channel of `image_id`: a one-byte-per-pixel
// drawable of the image's size, all 0 (nothing selected).
FakeDrawable &add_selection(gint32 image_id, gint32 channel_id, int width, int height);

// Sets the selection bytes of [x1,x2) x [y1,y2) (image coordinates) to
// `value` and brings the mask bounds of every drawable of the image up to
// date (so place the drawables first), as the host reports them: with a non-empty selection, TRUE
// and the selection's bounding box cut to the drawable, in the drawable's coordinates (0,0,0,0 when
// they miss); with none, FALSE and the whole drawable.
void select_rect(gint32 image_id, int x1, int y1, int x2, int y2, std::uint8_t value);

// The foreground colour from 8-bit values, as the host's colour dialog sets it.
void set_foreground(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Stores bytes under a key of the data store as another plug-in might.
void set_data(const std::string &key, std::vector<std::uint8_t> bytes);

// The bytes stored under `key`; empty when there are none.
std::vector<std::uint8_t> data(const std::string &key);

}  // namespace fake::area
