// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the libgimp 3 calls the GIMP 3 adapters make, linked into the
// host-seam tests in place of libgimp. The tests compile against the real
// libgimp 3 headers (for the signatures and the enums) and link GLib, GEGL
// and babl, which are the platform, but not libgimp. The run code is called
// directly with images and drawables the test describes, and every libgimp
// call it makes is recorded in order with its arguments.
//
// Handles: the stand-ins register libgimp's types (GimpImage, GimpItem,
// GimpDrawable, GimpLayer, GimpChannel, GimpSelection) as GObject types of
// the same names and hierarchy, and the GimpImage *, GimpLayer * and
// GimpSelection * handed to the run code are instances of them, each
// holding the ID of its record. libgimp's casts and checks (GIMP_ITEM,
// GIMP_DRAWABLE, GIMP_IS_LAYER, ...) work on them as in the host; a cast
// to a type the handle is not fails GObject's check.
//
// The state lives in one record, fake3::State, cleared by fake3::reset() at
// the start of each test. Stand-ins for calls only one plug-in makes belong in
// a file of their own (for example fake_gimp3_area.cc) and may keep their
// state in State::extra or in their own records.
//
// What the stand-ins model:
// - Images (fake3::Image) with a size, a base type and a precision, a
//   selection channel in image coordinates ("Y u8", 0 = unselected; none
//   selected means the whole image, as in the host) and an undo-group depth.
// - Drawables (fake3::Drawable): layers with a babl format (the drawable's
//   own, as gimp_drawable_get_format answers it), a size, offsets in the
//   image and the flags the refusals look at (indexed, content-locked,
//   group, deleted). Their pixels are a real GeglBuffer in that format.
// - gimp_drawable_get_buffer hands out a new reference to the pixel buffer;
//   gimp_drawable_get_shadow_buffer one to the shadow buffer, made on the
//   first request and filled with kShadowFill bytes so that pixels never
//   written stand out.
// - gimp_drawable_merge_shadow(d, undo) copies the shadow over the pixels
//   where the selection (at the layer's offsets) is non-zero and within the
//   drawable's selection bounds (partial selection values are not blended).
//   It is a test failure when the shadow was never made, or when the plug-in
//   still holds a reference to the shadow buffer: in the host, tiles written
//   to a shadow buffer reach GIMP only when the buffer is flushed or
//   released. On a locked drawable or a group it changes nothing and answers
//   FALSE, as the host refuses it.
// - gimp_tile_height answers State::tile_height, 128 (what libgimp 3.0.4
//   answers) unless a test sets another.
// - gimp_drawable_mask_intersect and gimp_drawable_mask_bounds answer from
//   the selection's bounding box, as the host does.
// - Every libgimp call must come from the thread that called fake3::reset();
//   a call from another thread is a test failure.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <babl/babl.h>
#include <gegl.h>
#include <libgimp/gimp.h>

namespace fake3 {

// Byte the shadow buffer holds before anything is written to it.
constexpr std::uint8_t kShadowFill = 0xA5;

struct Image {
  gint32 id = 0;
  int width = 0, height = 0;
  GimpImageBaseType base_type = GIMP_RGB;
  GimpPrecision precision = GIMP_PRECISION_U8_NON_LINEAR;
  gint32 selection_id = 0;    // the selection channel, a Drawable
  int undo_depth = 0;         // open undo groups
  int undo_groups = 0;        // groups closed so far
  GObject *handle = nullptr;  // a GimpImage, owned
};

struct Drawable {
  gint32 id = 0;
  gint32 image_id = 0;
  std::string name;  // gimp_item_get_name
  int width = 0, height = 0;
  int offset_x = 0, offset_y = 0;  // in the image
  const Babl *format = nullptr;    // the drawable's own format
  GeglBuffer *pixels = nullptr;    // owned: one reference
  GeglBuffer *shadow = nullptr;    // owned once made
  bool indexed = false;
  bool locked = false;   // gimp_item_get_lock_content
  bool group = false;    // gimp_item_is_group
  bool deleted = false;  // gimp_item_is_valid answers FALSE
  bool is_selection = false;
  int merges = 0;  // successful merges
  int merges_inside_undo_group = 0;
  GObject *handle = nullptr;  // a GimpLayer or, for the selection, a GimpSelection; owned

  GimpDrawable *as_drawable() const;
  GimpItem *as_item() const;
};

// One libgimp call: its name, the ID of the item or image it concerns (0 for
// none), integers (coordinates, flags, sizes) in order in `ints`, a fraction
// in `real`, a string in `text`.
struct Call {
  std::string fn;
  gint32 target = 0;
  std::vector<long long> ints;
  double real = 0.0;
  std::string text;
};

struct State {
  std::map<gint32, Image> images;
  std::map<gint32, Drawable> drawables;
  gint32 next_id = 1;
  std::vector<Call> calls;
  std::thread::id host_thread;
  // What gimp_tile_height() answers: the height of the host's tiles.
  int tile_height = 128;
  // For stand-ins of one plug-in only: values by key.
  std::map<std::string, std::vector<std::uint8_t>> extra;
};

State &state();

// Clears everything (initialising GEGL on first use); the calling thread
// becomes the one allowed to call libgimp. Buffers of the previous test are
// released.
void reset();

// A new image, nothing selected.
Image &add_image(int width, int height, GimpImageBaseType base = GIMP_RGB,
                 GimpPrecision precision = GIMP_PRECISION_U8_NON_LINEAR);

// A new layer of `image` in the babl format named `format` (e.g.
// "R'G'B'A u8", "Y float"), pixels zero.
Drawable &add_layer(Image &image, int width, int height, const char *format, int offset_x = 0,
                    int offset_y = 0);

// Handles as the run code receives them; nullptr for a missing record.
GimpImage *image_handle(gint32 image_id);
GimpDrawable *drawable_handle(gint32 drawable_id);
Drawable *drawable_of(const void *handle);  // nullptr unless a drawable
Image *image_of(const void *handle);        // nullptr unless an image
gint32 id_of(const void *handle);           // the record's ID; 0 for nullptr

// A NULL-terminated array of the drawables' handles, as libgimp passes
// them to an image procedure's run function. Lives until the next reset.
GimpDrawable **drawable_list(const std::vector<gint32> &ids);

// Marks the rectangle (image coordinates) selected with `value` in the
// image's selection channel; value 0 deselects it.
void select_rect(Image &image, int x, int y, int w, int h, std::uint8_t value = 255);

// Bounding box of the selected pixels (x2, y2 exclusive); false when none.
bool selection_box(const Image &image, int *x1, int *y1, int *x2, int *y2);

// Pixels of a drawable in its own format, row-major; and writing them.
std::vector<std::uint8_t> read_pixels(const Drawable &d);
void write_pixels(Drawable &d, const std::vector<std::uint8_t> &bytes);
// The shadow's bytes (empty when never made).
std::vector<std::uint8_t> read_shadow(const Drawable &d);

// Appends a call to the log; every stand-in records itself with this, and
// checks that it is called from the host thread.
void record(const char *fn, gint32 target = 0, std::vector<long long> ints = {}, double real = 0.0,
            std::string text = std::string());

// Calls to `fn`, in order; all call names, in order; how many calls to fn;
// index of the first call to fn in the log, or -1.
std::vector<Call> calls_to(const std::string &fn);
std::vector<std::string> call_names();
int count(const std::string &fn);
int first_index(const std::string &fn);

}  // namespace fake3
