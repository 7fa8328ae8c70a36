// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for libgimp 3: images with a selection channel, layers holding
// real GeglBuffers in their own formats, shadow buffers, merge and update,
// undo groups, item checks and progress, each recording itself in the call
// log. See fake_gimp3.h for what they model.
#include "tests/support/fake_gimp3.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/call_log.h"

// libgimp's own types, registered here as GObject types of the same names
// and hierarchy: GimpImage; GimpItem, GimpDrawable below it, GimpLayer and
// GimpChannel below that, GimpSelection below GimpChannel. The handles the
// run code is given are instances of them, so libgimp's cast and check
// macros (GIMP_ITEM, GIMP_IS_LAYER, ...) work on them as in the host. The
// derivable ones' instance structs come from libgimp's headers; the final
// ones' are libgimp's own business, and these are the stand-ins'.
struct _GimpImage {
  // G_DEFINE_TYPE registers a type with the size of its instance struct, so the struct must be
  // complete here. The parent instance has to stay the first member, because GObject casts between
  // parent and child by address alone.
  GObject parent_instance;
};
struct _GimpSelection {
  GimpChannel parent_instance;
};

// A type with nothing of its own to set up.
#define FAKE3_TYPE(TypeName, type_name, PARENT)            \
  G_DEFINE_TYPE(TypeName, type_name, PARENT)               \
  static void type_name##_class_init(TypeName##Class *) {} \
  static void type_name##_init(TypeName *) {}

// Each G_DEFINE_TYPE defines the type's _get_type function, which libgimp's GIMP_TYPE_, cast and
// check macros call. That is how those macros resolve to these types when libgimp itself is not
// linked.
FAKE3_TYPE(GimpImage, gimp_image, G_TYPE_OBJECT)
FAKE3_TYPE(GimpItem, gimp_item, G_TYPE_OBJECT)
FAKE3_TYPE(GimpDrawable, gimp_drawable, GIMP_TYPE_ITEM)
FAKE3_TYPE(GimpLayer, gimp_layer, GIMP_TYPE_DRAWABLE)
FAKE3_TYPE(GimpChannel, gimp_channel, GIMP_TYPE_DRAWABLE)
FAKE3_TYPE(GimpSelection, gimp_selection, GIMP_TYPE_CHANNEL)

namespace fake3 {

// The checked cast holds for layers and for the selection alike, since both types descend from
// GimpDrawable. The pointer is borrowed: the record keeps the reference.
GimpDrawable *Drawable::as_drawable() const { return GIMP_DRAWABLE(handle); }
GimpItem *Drawable::as_item() const { return GIMP_ITEM(handle); }

namespace {

// The key under which a handle keeps the ID of its record.
constexpr char kIdKey[] = "fake3-id";

// A new handle of `type` for the record `id`.
GObject *new_handle(GType type, gint32 id) {
  // The handle carries the ID and not a pointer to the record, so every use goes back through the
  // tables in State. The caller owns the one reference returned here and stores it in the record.
  GObject *handle = static_cast<GObject *>(g_object_new(type, nullptr));
  g_object_set_data(handle, kIdKey, GINT_TO_POINTER(id));
  return handle;
}

// Owns the arrays handed out by drawable_list. The vector may grow and move its unique_ptrs, but
// the arrays stay where they are, so earlier lists remain usable until reset() clears them.
std::vector<std::unique_ptr<GimpDrawable *[]>> &lists() {
  static std::vector<std::unique_ptr<GimpDrawable *[]>> l;
  return l;
}

// The buffers and the handles.
void release_records(State &s) {
  // Drops the one reference the record holds on each object. Pointers are set to null afterwards
  // so that a second release would find nothing to unref.
  for (auto &entry : s.drawables) {
    Drawable &d = entry.second;
    if (d.pixels) g_object_unref(d.pixels);
    if (d.shadow) g_object_unref(d.shadow);
    if (d.handle) g_object_unref(d.handle);
    d.pixels = d.shadow = nullptr;
    d.handle = nullptr;
  }
  for (auto &entry : s.images) {
    if (entry.second.handle) g_object_unref(entry.second.handle);
    entry.second.handle = nullptr;
  }
}

// The buffer starts at (0, 0) in the drawable's own coordinates; offsets within the image are kept
// in the record. The caller owns the reference.
GeglBuffer *new_buffer(int width, int height, const Babl *format) {
  const GeglRectangle r = {0, 0, width, height};
  return gegl_buffer_new(&r, format);
}

// The selection value at image point (x, y).
std::uint8_t selected_at(const Image &image, int x, int y) {
  // Takes image coordinates, so a caller working in a layer must add the layer's offsets first.
  // With GEGL_ABYSS_NONE a point outside the selection buffer reads as 0, which means not
  // selected.
  const Drawable &sel = state().drawables.at(image.selection_id);
  std::uint8_t v = 0;
  const GeglRectangle r = {x, y, 1, 1};
  gegl_buffer_get(sel.pixels, &r, 1.0, babl_format("Y u8"), &v, GEGL_AUTO_ROWSTRIDE,
                  GEGL_ABYSS_NONE);
  return v;
}

// The drawable's selection bounds in its own coordinates, as the host
// computes them: the whole drawable when nothing is selected, else the
// selection's box moved by the offsets and clipped to the drawable.
bool intersect(const Drawable &d, int *x, int *y, int *w, int *h) {
  const Image &image = state().images.at(d.image_id);
  int x1 = 0, y1 = 0, x2 = d.width, y2 = d.height;
  // selection_box leaves its outputs alone when nothing is selected, so the whole-drawable
  // defaults above survive. Example: a 10x10 layer at offset (5, 5) with the box [0,8) x [0,8)
  // selected gives x1 = max(-5, 0) = 0 and x2 = min(3, 10) = 3, so a 3x3 area at (0, 0). The
  // selection channel itself is not limited by its own content.
  if (!d.is_selection && selection_box(image, &x1, &y1, &x2, &y2)) {
    x1 = std::max(x1 - d.offset_x, 0);
    y1 = std::max(y1 - d.offset_y, 0);
    x2 = std::min(x2 - d.offset_x, d.width);
    y2 = std::min(y2 - d.offset_y, d.height);
  }
  const bool non_empty = x1 < x2 && y1 < y2;
  // A selection that misses the drawable can leave x2 below x1. Zeroing all four keeps the width
  // and height from coming out negative.
  if (!non_empty) x1 = y1 = x2 = y2 = 0;
  *x = x1;
  *y = y1;
  *w = x2 - x1;
  *h = y2 - y1;
  return non_empty;
}

}  // namespace

// Built on first use and kept for the whole process, so tests share it and depend on reset() to
// start afresh.
State &state() {
  static State s;
  return s;
}

void reset() {
  static bool gegl_ready = false;
  // GEGL is set up once per process, before the first buffer is made; later resets reuse it.
  if (!gegl_ready) {
    gegl_init(nullptr, nullptr);
    gegl_ready = true;
  }
  State &s = state();
  // The records hold plain pointers, so the references must be dropped before the assignment below
  // overwrites them, or the objects would leak. The host thread is set last because that
  // assignment clears it too.
  release_records(s);
  s = State();
  lists().clear();
  s.host_thread = std::this_thread::get_id();
}

Image &add_image(int width, int height, GimpImageBaseType base, GimpPrecision precision) {
  State &s = state();
  // Images and drawables draw on the same counter, so an ID never names both. An image that gets
  // ID n has its selection at n + 1, and the next layer gets n + 2.
  const gint32 id = s.next_id++;
  Image &image = s.images[id];
  image.id = id;
  image.width = width;
  image.height = height;
  image.base_type = base;
  image.precision = precision;
  image.handle = new_handle(GIMP_TYPE_IMAGE, id);
  // The selection is an ordinary drawable record of the image's size, initially all 0, so nothing
  // is selected. The image's ID must be set by now, because add_layer copies it into the new
  // record.
  Drawable &sel = add_layer(image, width, height, "Y u8");
  sel.is_selection = true;
  // add_layer made a GimpLayer handle. It is replaced so that GIMP_IS_LAYER fails and
  // GIMP_SELECTION succeeds on the selection, while the ID stays the same.
  g_object_unref(sel.handle);
  sel.handle = new_handle(GIMP_TYPE_SELECTION, sel.id);
  image.selection_id = sel.id;
  return image;
}

// The format is a babl name and need not match the image's precision or base type. Pixels are
// stored in exactly this format, which the has-alpha, bpp and RGB or grey queries then read back.
Drawable &add_layer(Image &image, int width, int height, const char *format, int offset_x,
                    int offset_y) {
  State &s = state();
  const gint32 id = s.next_id++;
  Drawable &d = s.drawables[id];
  d.id = id;
  d.image_id = image.id;
  d.width = width;
  d.height = height;
  d.offset_x = offset_x;
  d.offset_y = offset_y;
  d.name = "Layer " + std::to_string(id);
  d.format = babl_format(format);
  d.pixels = new_buffer(width, height, d.format);  // GEGL clears new buffers
  d.handle = new_handle(GIMP_TYPE_LAYER, id);
  return d;
}

// Returns a borrowed handle, or null for an ID that is not in the table.
GimpImage *image_handle(gint32 image_id) {
  auto it = state().images.find(image_id);
  return it == state().images.end() ? nullptr : GIMP_IMAGE(it->second.handle);
}

GimpDrawable *drawable_handle(gint32 drawable_id) {
  auto it = state().drawables.find(drawable_id);
  return it == state().drawables.end() ? nullptr : it->second.as_drawable();
}

// A null handle gives 0, and so does a GObject that new_handle did not make, since it has no data
// under the key.
gint32 id_of(const void *handle) {
  return handle ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(handle), kIdKey)) : 0;
}

// Returns null for a null handle, for an object of another type such as an image, and for an ID
// without a record. A record marked deleted is still returned; callers that care test the flag
// themselves.
Drawable *drawable_of(const void *handle) {
  if (handle == nullptr || !GIMP_IS_DRAWABLE(const_cast<void *>(handle))) return nullptr;
  auto it = state().drawables.find(id_of(handle));
  return it == state().drawables.end() ? nullptr : &it->second;
}

Image *image_of(const void *handle) {
  if (handle == nullptr || !GIMP_IS_IMAGE(const_cast<void *>(handle))) return nullptr;
  auto it = state().images.find(id_of(handle));
  return it == state().images.end() ? nullptr : &it->second;
}

// The array has one extra slot for the terminating null. An unknown ID also becomes null, so code
// that scans for the terminator stops there: {5, 9} with 5 unknown reads as an empty list. The
// caller must not free the array.
GimpDrawable **drawable_list(const std::vector<gint32> &ids) {
  std::unique_ptr<GimpDrawable *[]> list(new GimpDrawable *[ids.size() + 1]);
  for (std::size_t k = 0; k < ids.size(); ++k) list[k] = drawable_handle(ids[k]);
  list[ids.size()] = nullptr;
  lists().push_back(std::move(list));
  return lists().back().get();
}

// Writes over the selection without clearing it first, so several calls build up a combined shape
// and a value of 0 deselects the rectangle.
void select_rect(Image &image, int x, int y, int w, int h, std::uint8_t value) {
  Drawable &sel = state().drawables.at(image.selection_id);
  const GeglRectangle r = {x, y, w, h};
  GeglRectangle clipped;
  // Clipping keeps the byte count equal to the area written. On a 10x10 image, a 5x5 rectangle at
  // (8, 8) becomes 2x2 and takes 4 bytes; one wholly outside leaves the fill empty and nothing is
  // written.
  gegl_rectangle_intersect(&clipped, &r, gegl_buffer_get_extent(sel.pixels));
  std::vector<std::uint8_t> fill(
      static_cast<std::size_t>(std::max(clipped.width, 0)) * std::max(clipped.height, 0), value);
  if (!fill.empty())
    gegl_buffer_set(sel.pixels, &clipped, 0, babl_format("Y u8"), fill.data(), GEGL_AUTO_ROWSTRIDE);
}

// Finds the box by scanning every pixel. The outputs are exclusive at x2 and y2 and are written
// only when something is selected, which intersect and gimp_selection_bounds rely on for their
// defaults. The indexing needs the selection to have the image's size, as add_image makes it.
bool selection_box(const Image &image, int *x1, int *y1, int *x2, int *y2) {
  const Drawable &sel = state().drawables.at(image.selection_id);
  // Read as float, so a test may keep the selection in any grey format and
  // no value rounds to 0 on the way.
  std::vector<float> v(static_cast<std::size_t>(sel.width) * sel.height);
  const GeglRectangle r = {0, 0, sel.width, sel.height};
  gegl_buffer_get(sel.pixels, &r, 1.0, babl_format("Y float"), v.data(), GEGL_AUTO_ROWSTRIDE,
                  GEGL_ABYSS_NONE);
  // Starts with an inverted box that any selected pixel corrects. A single one at (3, 4) gives
  // [3,4) x [4,5).
  int bx1 = image.width, by1 = image.height, bx2 = 0, by2 = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (v[static_cast<std::size_t>(y) * image.width + x] != 0.0f) {
        bx1 = std::min(bx1, x);
        by1 = std::min(by1, y);
        bx2 = std::max(bx2, x + 1);
        by2 = std::max(by2, y + 1);
      }
  // Testing x is enough, since a selected pixel updates both axes together.
  if (bx1 >= bx2) return false;
  *x1 = bx1;
  *y1 = by1;
  *x2 = bx2;
  *y2 = by2;
  return true;
}

std::vector<std::uint8_t> read_pixels(const Drawable &d) {
  // Read in the drawable's own format, so no conversion alters the values and a test can compare
  // bytes exactly. A 4x3 layer at 4 bytes per pixel gives 48 bytes, rows packed without padding.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(d.width) * d.height *
                                  babl_format_get_bytes_per_pixel(d.format));
  const GeglRectangle r = {0, 0, d.width, d.height};
  gegl_buffer_get(d.pixels, &r, 1.0, d.format, bytes.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  return bytes;
}

void write_pixels(Drawable &d, const std::vector<std::uint8_t> &bytes) {
  // On a size mismatch the assertion fails the test and returns from this function before the
  // buffer is touched; the caller carries on. ASSERT_EQ needs the void return type.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(d.width) * d.height *
                              babl_format_get_bytes_per_pixel(d.format));
  const GeglRectangle r = {0, 0, d.width, d.height};
  gegl_buffer_set(d.pixels, &r, 0, d.format, bytes.data(), GEGL_AUTO_ROWSTRIDE);
}

std::vector<std::uint8_t> read_shadow(const Drawable &d) {
  // Empty before the first request for the shadow and again after gimp_drawable_free_shadow, so a
  // test can tell no shadow from an unwritten one.
  if (d.shadow == nullptr) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(d.width) * d.height *
                                  babl_format_get_bytes_per_pixel(d.format));
  const GeglRectangle r = {0, 0, d.width, d.height};
  gegl_buffer_get(d.shadow, &r, 1.0, d.format, bytes.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  return bytes;
}

void record(const char *fn, gint32 target, std::vector<long long> ints, double real,
            std::string text) {
  State &s = state();
  if (std::this_thread::get_id() != s.host_thread)
    ADD_FAILURE() << fn << " called from a thread other than the plug-in's main thread";
  s.calls.push_back(Call{fn, target, std::move(ints), real, std::move(text)});
}

std::vector<Call> calls_to(const std::string &fn) { return call_log::calls_to(state().calls, fn); }

std::vector<std::string> call_names() { return call_log::names(state().calls); }

int count(const std::string &fn) { return static_cast<int>(calls_to(fn).size()); }

int first_index(const std::string &fn) { return call_log::first_index(state().calls, fn); }

}  // namespace fake3

using fake3::drawable_of;
using fake3::id_of;
using fake3::image_of;
using fake3::record;

namespace {

// A drawable the host still has; a failure when the run code uses one it
// should have turned away.
fake3::Drawable *live(const char *fn, const void *handle) {
  // A deleted drawable keeps its record, so its handle can still be looked up, but using it fails
  // the test just as a null or foreign handle does.
  fake3::Drawable *d = drawable_of(handle);
  if (d == nullptr || d->deleted) {
    ADD_FAILURE() << fn << " on a drawable that is not valid";
    return nullptr;
  }
  return d;
}

// The call `fn` on `handle`, recorded, and the drawable it concerns (live).
fake3::Drawable *live_call(const char *fn, const void *handle) {
  // Logged before the check, so a call on a bad handle still shows up in the log.
  record(fn, id_of(handle));
  return live(fn, handle);
}

}  // namespace

// ---- items ------------------------------------------------------------------

gboolean gimp_item_is_valid(GimpItem *item) {
  // Uses drawable_of and not live, because asking about a stale or null item is legitimate and
  // must not fail the test.
  record("gimp_item_is_valid", id_of(item));
  const fake3::Drawable *d = drawable_of(item);
  return d != nullptr && !d->deleted;
}

gboolean gimp_item_is_drawable(GimpItem *item) {
  record("gimp_item_is_drawable", id_of(item));
  const fake3::Drawable *d = drawable_of(item);
  return d != nullptr && !d->deleted;
}

// A stand-in that answers a question about a drawable the host has:
// `answer`, of the drawable d, or `otherwise` (after a test failure) for a
// handle the run code should have turned away.
#define FAKE3_ANSWER(Type, fn, Handle, answer, otherwise) \
  Type fn(Handle *handle) {                               \
    const fake3::Drawable *d = live_call(#fn, handle);    \
    return d != nullptr ? (answer) : (otherwise);         \
  }

// In these lines `d` is the variable declared inside the macro, and the answer is evaluated only
// when it is not null. gimp_item_get_name allocates in both cases, so the caller can always g_free
// the result.
FAKE3_ANSWER(gboolean, gimp_item_is_group, GimpItem, d->group, FALSE)
FAKE3_ANSWER(gboolean, gimp_item_get_lock_content, GimpItem, d->locked, FALSE)
FAKE3_ANSWER(gchar *, gimp_item_get_name, GimpItem, g_strdup(d->name.c_str()), g_strdup(""))
FAKE3_ANSWER(GimpImage *, gimp_item_get_image, GimpItem, fake3::image_handle(d->image_id), nullptr)

// ---- drawables ----------------------------------------------------------------

FAKE3_ANSWER(gboolean, gimp_drawable_is_indexed, GimpDrawable, d->indexed, FALSE)
FAKE3_ANSWER(gboolean, gimp_drawable_is_rgb, GimpDrawable,
             !d->indexed && babl_format_get_n_components(d->format) >= 3, FALSE)
FAKE3_ANSWER(gboolean, gimp_drawable_is_gray, GimpDrawable,
             !d->indexed && babl_format_get_n_components(d->format) <= 2, FALSE)
FAKE3_ANSWER(gboolean, gimp_drawable_has_alpha, GimpDrawable, babl_format_has_alpha(d->format),
             FALSE)
FAKE3_ANSWER(gint, gimp_drawable_get_width, GimpDrawable, d->width, 0)
FAKE3_ANSWER(gint, gimp_drawable_get_height, GimpDrawable, d->height, 0)
FAKE3_ANSWER(gint, gimp_drawable_get_bpp, GimpDrawable, babl_format_get_bytes_per_pixel(d->format),
             0)

gboolean gimp_drawable_get_offsets(GimpDrawable *drawable, gint *offset_x, gint *offset_y) {
  // The outputs are set to 0 even for an invalid drawable, so the caller never reads uninitialised
  // offsets.
  const fake3::Drawable *d = live_call("gimp_drawable_get_offsets", drawable);
  *offset_x = d ? d->offset_x : 0;
  *offset_y = d ? d->offset_y : 0;
  return d != nullptr;
}

// The babl format is not reference counted, so the caller gets it without anything to release.
FAKE3_ANSWER(const Babl *, gimp_drawable_get_format, GimpDrawable, d->format, nullptr)

gboolean gimp_drawable_mask_intersect(GimpDrawable *drawable, gint *x, gint *y, gint *width,
                                      gint *height) {
  const fake3::Drawable *d = live_call("gimp_drawable_mask_intersect", drawable);
  if (d == nullptr) {
    *x = *y = *width = *height = 0;
    return FALSE;
  }
  return fake3::intersect(*d, x, y, width, height);
}

gboolean gimp_drawable_mask_bounds(GimpDrawable *drawable, gint *x1, gint *y1, gint *x2, gint *y2) {
  const fake3::Drawable *d = live_call("gimp_drawable_mask_bounds", drawable);
  int x = 0, y = 0, w = 0, h = 0;
  if (d) fake3::intersect(*d, &x, &y, &w, &h);
  *x1 = x;
  *y1 = y;
  *x2 = x + w;
  *y2 = y + h;
  // TRUE when there is a selection, as the host answers.
  int bx1, by1, bx2, by2;
  // This differs from gimp_drawable_mask_intersect, which says whether the area is non-empty. With
  // a 10x10 layer at (0, 0) and a selection at [20,30) x [20,30), the bounds are all 0 and the
  // answer here is still TRUE.
  return d && fake3::selection_box(fake3::state().images.at(d->image_id), &bx1, &by1, &bx2, &by2);
}

guint gimp_tile_height(void) { return static_cast<guint>(fake3::state().tile_height); }

GeglBuffer *gimp_drawable_get_buffer(GimpDrawable *drawable) {
  fake3::Drawable *d = live_call("gimp_drawable_get_buffer", drawable);
  // Hands out a new reference to the record's own buffer, which the caller must unref. Writes
  // through it reach the drawable's pixels directly, without a merge.
  return d ? static_cast<GeglBuffer *>(g_object_ref(d->pixels)) : nullptr;
}

GeglBuffer *gimp_drawable_get_shadow_buffer(GimpDrawable *drawable) {
  fake3::Drawable *d = live_call("gimp_drawable_get_shadow_buffer", drawable);
  if (d == nullptr) return nullptr;
  // Made once and then kept: later requests return the same buffer with what was written to it,
  // until it is freed. The fill is set as raw bytes in the drawable's own format, so read_shadow
  // shows the pattern unchanged wherever nothing was written.
  if (d->shadow == nullptr) {
    d->shadow = fake3::new_buffer(d->width, d->height, d->format);
    std::vector<std::uint8_t> fill(
        static_cast<std::size_t>(d->width) * d->height * babl_format_get_bytes_per_pixel(d->format),
        fake3::kShadowFill);
    const GeglRectangle r = {0, 0, d->width, d->height};
    gegl_buffer_set(d->shadow, &r, 0, d->format, fill.data(), GEGL_AUTO_ROWSTRIDE);
  }
  return static_cast<GeglBuffer *>(g_object_ref(d->shadow));
}

gboolean gimp_drawable_merge_shadow(GimpDrawable *drawable, gboolean undo) {
  record("gimp_drawable_merge_shadow", id_of(drawable), {undo});
  fake3::Drawable *d = live("gimp_drawable_merge_shadow", drawable);
  if (d == nullptr) return FALSE;
  // Refusing a locked drawable or a group is a normal answer and not a test failure, so a test can
  // check how the caller handles FALSE.
  if (d->locked || d->group) return FALSE;
  if (d->shadow == nullptr) {
    ADD_FAILURE() << "merge of drawable " << d->id << " with no shadow made";
    return FALSE;
  }
  // One reference belongs to the record, and each gimp_drawable_get_shadow_buffer adds another. A
  // count above 1 means one was not released before the merge. The merge still goes ahead after
  // the failure.
  if (G_OBJECT(d->shadow)->ref_count > 1)
    ADD_FAILURE() << "merge of drawable " << d->id
                  << " while the plug-in still holds its shadow buffer";
  int x, y, w, h;
  // An empty area counts as success but leaves `merges` unchanged, as no pixel was copied.
  if (!fake3::intersect(*d, &x, &y, &w, &h)) return TRUE;
  const fake3::Image &image = fake3::state().images.at(d->image_id);
  int bx1, by1, bx2, by2;
  // Without this flag an image with nothing selected would read 0 at every point, and the loop
  // below would skip the whole drawable.
  const bool selection = fake3::selection_box(image, &bx1, &by1, &bx2, &by2);
  const int bpp = babl_format_get_bytes_per_pixel(d->format);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(bpp)), sh(px.size());
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) {
      // The offsets turn layer coordinates into image coordinates: pixel (2, 3) of a layer at (5,
      // 5) is tested at (7, 8). Any value other than 0 copies the shadow pixel whole, without
      // blending partial selection.
      if (selection && fake3::selected_at(image, xx + d->offset_x, yy + d->offset_y) == 0) continue;
      const GeglRectangle r = {xx, yy, 1, 1};
      gegl_buffer_get(d->shadow, &r, 1.0, d->format, sh.data(), GEGL_AUTO_ROWSTRIDE,
                      GEGL_ABYSS_NONE);
      gegl_buffer_set(d->pixels, &r, 0, d->format, sh.data(), GEGL_AUTO_ROWSTRIDE);
    }
  ++d->merges;
  // Counted separately so that a test can see whether the merge fell between the start and end of
  // an undo group.
  if (undo && image.undo_depth > 0) ++d->merges_inside_undo_group;
  return TRUE;
}

gboolean gimp_drawable_free_shadow(GimpDrawable *drawable) {
  fake3::Drawable *d = live_call("gimp_drawable_free_shadow", drawable);
  if (d == nullptr) return FALSE;
  // Drops the record's reference only; a buffer the caller still holds stays alive. The next
  // request makes a new shadow with a fresh fill.
  if (d->shadow) g_object_unref(d->shadow);
  d->shadow = nullptr;
  return TRUE;
}

gboolean gimp_drawable_update(GimpDrawable *drawable, gint x, gint y, gint width, gint height) {
  // The rectangle is logged as given, neither clipped nor checked, so a test can compare it with
  // the area that was merged.
  record("gimp_drawable_update", id_of(drawable), {x, y, width, height});
  return live("gimp_drawable_update", drawable) != nullptr;
}

// ---- images -------------------------------------------------------------------

gboolean gimp_image_is_valid(GimpImage *image) {
  record("gimp_image_is_valid", id_of(image));
  return image_of(image) != nullptr;
}

gint gimp_image_get_width(GimpImage *image) {
  record("gimp_image_get_width", id_of(image));
  // An unknown image gives a plain default here and in the next three queries, without the test
  // failure that drawable queries raise.
  const fake3::Image *i = image_of(image);
  return i ? i->width : 0;
}

gint gimp_image_get_height(GimpImage *image) {
  record("gimp_image_get_height", id_of(image));
  const fake3::Image *i = image_of(image);
  return i ? i->height : 0;
}

GimpImageBaseType gimp_image_get_base_type(GimpImage *image) {
  record("gimp_image_get_base_type", id_of(image));
  const fake3::Image *i = image_of(image);
  return i ? i->base_type : GIMP_RGB;
}

GimpPrecision gimp_image_get_precision(GimpImage *image) {
  record("gimp_image_get_precision", id_of(image));
  const fake3::Image *i = image_of(image);
  return i ? i->precision : GIMP_PRECISION_U8_NON_LINEAR;
}

gboolean gimp_image_undo_group_start(GimpImage *image) {
  record("gimp_image_undo_group_start", id_of(image));
  fake3::Image *i = image_of(image);
  if (i == nullptr) {
    ADD_FAILURE() << "undo group started on an image that is not valid";
    return FALSE;
  }
  // Groups may nest. Two starts and two ends take the depth through 1, 2, 1, 0 and leave
  // `undo_groups` at 2, since each end counts, inner ones included.
  ++i->undo_depth;
  return TRUE;
}

gboolean gimp_image_undo_group_end(GimpImage *image) {
  record("gimp_image_undo_group_end", id_of(image));
  fake3::Image *i = image_of(image);
  if (i == nullptr || i->undo_depth == 0) {
    ADD_FAILURE() << "undo group ended that was not started";
    return FALSE;
  }
  --i->undo_depth;
  ++i->undo_groups;
  return TRUE;
}

GimpSelection *gimp_image_get_selection(GimpImage *image) {
  record("gimp_image_get_selection", id_of(image));
  const fake3::Image *i = image_of(image);
  // The handle is borrowed, with no reference added for the caller, and stays the same until
  // reset().
  return i ? GIMP_SELECTION(fake3::state().drawables.at(i->selection_id).handle) : nullptr;
}

gboolean gimp_selection_is_empty(GimpImage *image) {
  record("gimp_selection_is_empty", id_of(image));
  const fake3::Image *i = image_of(image);
  int x1, y1, x2, y2;
  // An invalid image counts as having an empty selection.
  return i == nullptr || !fake3::selection_box(*i, &x1, &y1, &x2, &y2);
}

gboolean gimp_selection_bounds(GimpImage *image, gboolean *non_empty, gint *x1, gint *y1, gint *x2,
                               gint *y2) {
  record("gimp_selection_bounds", id_of(image));
  const fake3::Image *i = image_of(image);
  // With nothing selected these defaults remain, so the bounds cover the whole image while
  // `non_empty` is FALSE. The return value tells only whether the image is valid.
  int bx1 = 0, by1 = 0, bx2 = i ? i->width : 0, by2 = i ? i->height : 0;
  const bool any = i && fake3::selection_box(*i, &bx1, &by1, &bx2, &by2);
  *non_empty = any;
  *x1 = bx1;
  *y1 = by1;
  *x2 = bx2;
  *y2 = by2;
  return i != nullptr;
}

// ---- progress and displays ----------------------------------------------------

gboolean gimp_progress_init(const gchar *message) {
  // Progress calls concern no item, so their target is 0. A null message is logged as an empty
  // string, because a std::string cannot be built from null.
  record("gimp_progress_init", 0, {}, 0.0, message ? message : "");
  return TRUE;
}

gboolean gimp_progress_update(gdouble percentage) {
  // The fraction is logged in `real` as passed, without clamping, so a test can check its range
  // and that it rises.
  record("gimp_progress_update", 0, {}, percentage);
  return TRUE;
}

gboolean gimp_progress_end(void) {
  record("gimp_progress_end");
  return TRUE;
}

gboolean gimp_displays_flush(void) {
  record("gimp_displays_flush");
  return TRUE;
}
