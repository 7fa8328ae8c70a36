// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the libgimp calls only metrivex makes, and the helpers that
// set up a selection and the data store. See fake_gimp_area.h.
#include "tests/support/fake_gimp_area.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using fake::record;
using fake::state;

// Building a std::string from a null pointer is undefined, so a null identifier is replaced here
// before it serves as a map key.
const char *str(const gchar *s) { return s != nullptr ? s : ""; }

}  // namespace

namespace fake::area {

FakeDrawable &add_selection(gint32 image_id, gint32 channel_id, int width, int height) {
  FakeDrawable &channel = add_drawable(channel_id, width, height, GIMP_GRAY_IMAGE);
  channel.image_id = image_id;
  // The selection is kept by channel ID: select_rect and gimp_image_get_selection both find the
  // channel through this map, and a second call for the same image replaces the entry.
  state().image_selection[image_id] = channel_id;
  return channel;
}

void select_rect(gint32 image_id, int x1, int y1, int x2, int y2, std::uint8_t value) {
  State &s = state();
  auto sel = s.image_selection.find(image_id);
  if (sel == s.image_selection.end()) {
    // ADD_FAILURE marks the test failed but does not stop it, so the return is what keeps the code
    // below from dereferencing the end iterator.
    ADD_FAILURE() << "select_rect on image " << image_id << " without a selection channel";
    return;
  }
  const gint32 channel_id = sel->second;
  FakeDrawable &mask = s.drawables.at(channel_id);
  // The rectangle is clipped to the mask: x1 = -2 and x2 = 3 write columns 0 to 2. Bytes outside
  // it keep their value, so repeated calls add up, and a value of 0 cuts a hole.
  for (int y = std::max(0, y1); y < std::min(y2, mask.height); ++y)
    for (int x = std::max(0, x1); x < std::min(x2, mask.width); ++x) *mask.pixel(x, y) = value;

  // Bounding box of the non-zero selection bytes.
  int bx1 = mask.width, by1 = mask.height, bx2 = 0, by2 = 0;
  // The whole mask is scanned, not just the new rectangle, since earlier calls may have selected
  // more and a value of 0 may have shrunk the selection. The box starts inverted, and its right
  // and bottom edges are exclusive: a single pixel at (4, 2) gives 4, 2, 5, 3.
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (*mask.pixel(x, y) != 0) {
        bx1 = std::min(bx1, x);
        by1 = std::min(by1, y);
        bx2 = std::max(bx2, x + 1);
        by2 = std::max(by2, y + 1);
      }
  const bool selected = bx2 > bx1;

  for (auto &entry : s.drawables) {
    FakeDrawable &d = entry.second;
    // The channel carries the image's ID too, so it has to be skipped by its own ID.
    if (d.id == channel_id || d.image_id != image_id) continue;
    if (!selected) {
      d.has_selection = false;
      d.x1 = d.y1 = 0;
      d.x2 = d.width;
      d.y2 = d.height;
      continue;
    }
    // The cut is made in image coordinates and shifted by the offset afterwards. A selection over
    // x 10 to 30 and a drawable at offset 20, 50 wide, meet in 20 to 30, stored as 0 to 10.
    const int ix1 = std::max(bx1, d.offset_x), iy1 = std::max(by1, d.offset_y);
    const int ix2 = std::min(bx2, d.offset_x + d.width);
    const int iy2 = std::min(by2, d.offset_y + d.height);
    // This stays true even when the selection misses the drawable, which tells that case from an
    // image with nothing selected.
    d.has_selection = true;
    if (ix2 <= ix1 || iy2 <= iy1) {
      d.x1 = d.y1 = d.x2 = d.y2 = 0;
    } else {
      d.x1 = ix1 - d.offset_x;
      d.y1 = iy1 - d.offset_y;
      d.x2 = ix2 - d.offset_x;
      d.y2 = iy2 - d.offset_y;
    }
  }
}

void set_foreground(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  gimp_rgba_set_uchar(&state().foreground, r, g, b, 255);
}

void set_data(const std::string &key, std::vector<std::uint8_t> bytes) {
  state().pdb_data[key] = std::move(bytes);
}

std::vector<std::uint8_t> data(const std::string &key) {
  auto it = state().pdb_data.find(key);
  // A missing key and a key stored with no bytes give the same result here.
  return it == state().pdb_data.end() ? std::vector<std::uint8_t>() : it->second;
}

}  // namespace fake::area

// ---------------------------------------------------------------------------
// The data store.

gint gimp_procedural_db_get_data_size(const gchar *identifier) {
  record("gimp_procedural_db_get_data_size", {}, 0.0, str(identifier));
  auto it = state().pdb_data.find(str(identifier));
  return it == state().pdb_data.end() ? 0 : static_cast<gint>(it->second.size());
}

gboolean gimp_procedural_db_get_data(const gchar *identifier, gpointer data) {
  record("gimp_procedural_db_get_data", {}, 0.0, str(identifier));
  auto it = state().pdb_data.find(str(identifier));
  // The caller's buffer is left untouched for an unknown key.
  if (it == state().pdb_data.end()) return FALSE;
  // The host copies everything it holds; the caller must have asked first.
  if (!it->second.empty()) std::memcpy(data, it->second.data(), it->second.size());
  return TRUE;
}

gboolean gimp_procedural_db_set_data(const gchar *identifier, gconstpointer data, guint32 bytes) {
  record("gimp_procedural_db_set_data", {static_cast<long long>(bytes)}, 0.0, str(identifier));
  const auto *from = static_cast<const std::uint8_t *>(data);
  // The new bytes replace the old value whole, so a shorter value leaves no tail of a longer one.
  state().pdb_data[str(identifier)] = std::vector<std::uint8_t>(from, from + bytes);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Context, image, environment.

gboolean gimp_context_get_foreground(GimpRGB *foreground) {
  record("gimp_context_get_foreground");
  *foreground = state().foreground;
  return TRUE;
}

gint32 gimp_image_get_selection(gint32 image_ID) {
  record("gimp_image_get_selection", {image_ID});
  auto it = state().image_selection.find(image_ID);
  return it == state().image_selection.end() ? -1 : it->second;
}

const gchar *gimp_gtkrc(void) {
  record("gimp_gtkrc");
  // The pointer leads into the state's own string: the caller must not free it, and it holds only
  // until that string changes.
  return state().gtkrc.c_str();
}

gboolean gimp_image_get_resolution(gint32 image_ID, gdouble *xresolution, gdouble *yresolution) {
  record("gimp_image_get_resolution", {image_ID});
  auto it = state().image_resolution.find(image_ID);
  const bool known = it != state().image_resolution.end();
  *xresolution = known ? it->second.first : 0.0;
  *yresolution = known ? it->second.second : 0.0;
  return known;
}
