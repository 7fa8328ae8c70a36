// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for libgimp: the drawable table, pixel regions over it, the
// plug-in side tile cache, progress, merge, update and registration, each
// recording itself in the call log. See fake_gimp.h for what they model.

// The stand-ins define libgimp's deprecated 2.x calls.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "tests/support/fake_gimp.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/call_log.h"

namespace fake {

// Orders keys by drawable, then shadow, then row, then column, so tiles of one buffer sort in
// raster order. It must look at the same four fields as operator==, or two different tiles could
// count as equivalent in an ordered container.
bool TileKey::operator<(const TileKey &o) const {
  if (drawable_id != o.drawable_id) return drawable_id < o.drawable_id;
  if (shadow != o.shadow) return shadow < o.shadow;
  if (row != o.row) return row < o.row;
  return col < o.col;
}

bool TileKey::operator==(const TileKey &o) const {
  return drawable_id == o.drawable_id && shadow == o.shadow && col == o.col && row == o.row;
}

State &state() {
  static State s;
  return s;
}

// Makes the calling thread the host thread that record() checks against, so it has to run on the
// thread that will make the libgimp calls. References returned earlier by add_drawable do not
// survive it.
void reset() {
  State &s = state();
  // Handles that were not detached are freed here, because assigning a new State would drop the
  // only list of them.
  for (GimpDrawable *d : s.live_handles) g_free(d);
  s = State();
  s.host_thread = std::this_thread::get_id();
}

// Derives bpp and has_alpha from the type and registers the drawable under its id. An id already
// in the table is overwritten with the new drawable.
FakeDrawable &add_drawable(gint32 id, int width, int height, GimpImageType type) {
  FakeDrawable d;
  d.id = id;
  d.width = width;
  d.height = height;
  d.type = type;
  switch (type) {
    case GIMP_RGB_IMAGE:
      d.bpp = 3;
      break;
    case GIMP_RGBA_IMAGE:
      d.bpp = 4;
      d.has_alpha = true;
      break;
    case GIMP_GRAY_IMAGE:
      d.bpp = 1;
      break;
    case GIMP_GRAYA_IMAGE:
      d.bpp = 2;
      d.has_alpha = true;
      break;
    case GIMP_INDEXED_IMAGE:
      d.bpp = 1;
      break;
    case GIMP_INDEXEDA_IMAGE:
      d.bpp = 2;
      d.has_alpha = true;
      break;
  }
  // Widening before the multiplication keeps large sizes from overflowing int. A 100 x 50 RGBA
  // drawable gets 100 * 50 * 4 = 20000 bytes in each buffer.
  const std::size_t bytes = static_cast<std::size_t>(width) * height * d.bpp;
  d.pixels.assign(bytes, 0);
  // The shadow starts with a fill instead of a copy of the pixels, so a pixel inside the bounds
  // that the plug-in did not write shows up as kShadowFill after gimp_drawable_merge_shadow.
  d.shadow.assign(bytes, kShadowFill);
  // x2 and y2 are exclusive. Until set_bounds is called the bounds reach to the drawable's far
  // edges, as when nothing is selected.
  d.x2 = width;
  d.y2 = height;
  FakeDrawable &slot = state().drawables[id];
  slot = std::move(d);
  return slot;
}

// Stores the half-open rectangle as given, without clamping it to the drawable. Equal edges make
// an empty selection, for which gimp_drawable_mask_bounds returns TRUE and
// gimp_drawable_mask_intersect returns FALSE.
void set_bounds(FakeDrawable &d, int x1, int y1, int x2, int y2) {
  d.has_selection = true;
  d.x1 = x1;
  d.y1 = y1;
  d.x2 = x2;
  d.y2 = y2;
}

std::vector<Call> calls_to(const std::string &fn) { return call_log::calls_to(state().calls, fn); }

std::vector<std::string> call_names() { return call_log::names(state().calls); }

int count(const std::string &fn) { return static_cast<int>(calls_to(fn).size()); }

void record(const char *fn, std::vector<long long> ints, double real, std::string text) {
  // A call from the wrong thread fails the test but is still logged, so later questions about the
  // log see it too.
  if (std::this_thread::get_id() != state().host_thread)
    ADD_FAILURE() << fn << " called from a thread other than the host thread";
  Call c;
  c.fn = fn;
  c.ints = std::move(ints);
  c.real = real;
  c.text = std::move(text);
  state().calls.push_back(std::move(c));
}

// A call that was not made gives -1, which is lower than any real index. A test that one call came
// before another must therefore also check that the first one happened.
int first_index(const std::string &fn) { return call_log::first_index(state().calls, fn); }

}  // namespace fake

namespace {

using fake::FakeDrawable;
using fake::record;
using fake::state;

// Finds any item, including one whose is_drawable is false. The item queries use this, while the
// drawable and pixel calls go through find_drawable.
FakeDrawable *find(gint32 id) {
  auto it = state().drawables.find(id);
  return it == state().drawables.end() ? nullptr : &it->second;
}

FakeDrawable *find_drawable(gint32 id) {
  FakeDrawable *d = find(id);
  return d != nullptr && d->is_drawable ? d : nullptr;
}

// Compares addresses only and does not read through the pointer, so it can be asked about a handle
// that has already been freed.
bool is_handle(const GimpDrawable *handle) {
  const auto &live = state().live_handles;
  return std::find(live.begin(), live.end(), handle) != live.end();
}

// Sends a written tile back to the host.
void put_tile(fake::CachedTile &t) {
  // A clean tile is skipped, so each written tile is counted once per send. Only the counters move
  // here: gimp_pixel_rgn_set_row has already stored the bytes in the drawable.
  if (!t.dirty) return;
  t.dirty = false;
  ++state().tile_puts;
  if (FakeDrawable *d = find(t.key.drawable_id))
    if (t.key.shadow) --d->unsent_shadow_tiles;
}

// Brings the tile into the plug-in's cache as libgimp does on each tile
// reference: most recently used to the back, a missing tile fetched, the
// least recently used ones pushed out (and sent back when written) while the
// cache is over its capacity.
void touch_tile(const FakeDrawable &d, bool shadow, int col, int row, bool write) {
  fake::State &s = state();
  const fake::TileKey key{d.id, shadow, col, row};
  // The vector itself is the usage order, with the least recently used tile at the front.
  auto it = std::find_if(s.cache.begin(), s.cache.end(),
                         [&](const fake::CachedTile &t) { return t.key == key; });
  fake::CachedTile tile;
  if (it != s.cache.end()) {
    // The copy keeps the dirty flag while the tile moves to the back. Making a fresh tile instead
    // would lose track of a write not yet sent.
    tile = *it;
    s.cache.erase(it);
  } else {
    // A miss counts as a fetch even when the tile is about to be written. The first shadow tile
    // requested, for reading or writing, also sets shadow_made, without which
    // gimp_drawable_merge_shadow refuses.
    ++s.tile_fetches;
    if (shadow)
      if (FakeDrawable *fd = find(d.id)) fd->shadow_made = true;
    // libgimp books every tile at the largest tile size (4 bytes a pixel),
    // whatever the drawable's bpp and however small an edge tile is.
    tile = fake::CachedTile{key, static_cast<std::size_t>(s.tile_width) * s.tile_height * 4, false};
  }
  // Only the change from clean to dirty is counted, to match the single decrement in put_tile.
  // Sixteen rows written into one cached tile raise unsent_shadow_tiles by 1, not 16.
  if (write && !tile.dirty) {
    tile.dirty = true;
    if (FakeDrawable *fd = find(d.id))
      if (shadow) ++fd->unsent_shadow_tiles;
  }
  s.cache.push_back(tile);
  // Without a limit the cache just grows, and written tiles stay unsent until a flush or detach.
  if (!s.cache_limited) return;
  std::size_t used = 0;
  for (const fake::CachedTile &t : s.cache) used += t.bytes;
  // Stops at exactly full and keeps the tile just touched, even when the capacity is below one
  // tile. With 64 x 64 tiles booked at 16384 bytes and a capacity of 32768, a third tile brings
  // the use to 49152, so the front one is sent and dropped.
  while (used > s.cache_capacity_bytes && s.cache.size() > 1) {
    used -= s.cache.front().bytes;
    put_tile(s.cache.front());
    s.cache.erase(s.cache.begin());
  }
}

// Touches the tiles under one row from left to right, which also sets their order in the cache.
// With 64-pixel tiles, x = 60 and width 10 cover columns 60 / 64 = 0 to 69 / 64 = 1.
void touch_row(const FakeDrawable &d, bool shadow, int x, int y, int width, bool write) {
  // A zero width must stop here: at x = 65 the loop would run from column 1 to 64 / 64 = 1 and
  // touch a tile that the transfer does not need.
  if (width <= 0) return;
  const int tw = static_cast<int>(state().tile_width);
  const int th = static_cast<int>(state().tile_height);
  for (int col = x / tw; col <= (x + width - 1) / tw; ++col)
    touch_tile(d, shadow, col, y / th, write);
}

// Checks a row transfer against the drawable and the region; returns the
// drawable when it may go ahead.
FakeDrawable *check_row(const char *fn, const GimpPixelRgn *pr, gint x, gint y, gint width) {
  // The handle's liveness is established before its drawable_id is read below, since a detached
  // handle's memory has been freed.
  if (pr == nullptr || pr->drawable == nullptr || !is_handle(pr->drawable)) {
    ADD_FAILURE() << fn << " on a region without a live drawable handle";
    return nullptr;
  }
  FakeDrawable *d = find_drawable(pr->drawable->drawable_id);
  if (d == nullptr) {
    ADD_FAILURE() << fn << " on unknown drawable " << pr->drawable->drawable_id;
    return nullptr;
  }
  // A zero width is allowed, but y must still name a row of the drawable.
  if (x < 0 || width < 0 || x + width > d->width || y < 0 || y >= d->height) {
    ADD_FAILURE() << fn << " outside the drawable: x " << x << " y " << y << " width " << width
                  << " on " << d->width << "x" << d->height;
    return nullptr;
  }
  // Needed as well as the drawable check, because gimp_pixel_rgn_init accepts any rectangle. A
  // region at x = 10 with w = 20 allows pixels 10 to 29.
  if (x < pr->x || x + width > pr->x + pr->w || y < pr->y || y >= pr->y + pr->h) {
    ADD_FAILURE() << fn << " outside its region: x " << x << " y " << y << " width " << width;
    return nullptr;
  }
  return d;
}

// Constructing a std::string from a null pointer is undefined, so null becomes the empty text. The
// log and the registrations therefore show the two alike.
const char *str(const gchar *s) { return s != nullptr ? s : ""; }

// Copies the texts, so the records do not depend on the plug-in's arrays staying alive. A null
// array gives an empty list whatever n says.
std::vector<fake::ParamDef> param_defs(const GimpParamDef *defs, int n) {
  std::vector<fake::ParamDef> out;
  for (int i = 0; defs != nullptr && i < n; ++i)
    out.push_back({defs[i].type, str(defs[i].name), str(defs[i].description)});
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Plug-in protocol and registration.

gint gimp_main(const GimpPlugInInfo *info, gint argc, gchar *argv[]) {
  (void)argv;
  record("gimp_main", {argc});
  // Only the pointer is kept, so the structure has to outlive its use by the test. None of its
  // callbacks is run here.
  state().plug_in_info = info;
  return 0;
}

gboolean gimp_plugin_domain_register(const gchar *domain_name, const gchar *domain_path) {
  record("gimp_plugin_domain_register", {}, 0.0, str(domain_name));
  state().domains.emplace_back(str(domain_name), str(domain_path));
  return TRUE;
}

void gimp_install_procedure(const gchar *name, const gchar *blurb, const gchar *help,
                            const gchar *author, const gchar *copyright, const gchar *date,
                            const gchar *menu_label, const gchar *image_types, GimpPDBProcType type,
                            gint n_params, gint n_return_vals, const GimpParamDef *params,
                            const GimpParamDef *return_vals) {
  record("gimp_install_procedure", {type, n_params, n_return_vals}, 0.0, str(name));
  fake::Registration r;
  r.name = str(name);
  r.blurb = str(blurb);
  r.help = str(help);
  r.author = str(author);
  r.copyright = str(copyright);
  r.date = str(date);
  r.menu_label = str(menu_label);
  r.image_types = str(image_types);
  r.type = type;
  // The declared counts are kept beside the copied lists, so a count given with a null array can
  // still be seen.
  r.n_params = n_params;
  r.n_return_vals = n_return_vals;
  r.params = param_defs(params, n_params);
  r.return_vals = param_defs(return_vals, n_return_vals);
  // A null array and an empty one both leave return_vals empty; this flag tells them apart.
  r.return_vals_null = return_vals == nullptr;
  state().procedures.push_back(std::move(r));
}

// ---------------------------------------------------------------------------
// Items and drawables.

gboolean gimp_item_is_valid(gint32 item_ID) {
  record("gimp_item_is_valid", {item_ID});
  return find(item_ID) != nullptr;
}

gboolean gimp_item_is_drawable(gint32 item_ID) {
  record("gimp_item_is_drawable", {item_ID});
  return find_drawable(item_ID) != nullptr;
}

gboolean gimp_item_is_group(gint32 item_ID) {
  record("gimp_item_is_group", {item_ID});
  // Uses find, so a group is recognised even if it is not marked as a drawable.
  FakeDrawable *d = find(item_ID);
  return d != nullptr && d->group;
}

gboolean gimp_item_get_lock_content(gint32 item_ID) {
  record("gimp_item_get_lock_content", {item_ID});
  FakeDrawable *d = find(item_ID);
  return d != nullptr && d->locked;
}

gint32 gimp_item_get_image(gint32 item_ID) {
  record("gimp_item_get_image", {item_ID});
  FakeDrawable *d = find(item_ID);
  return d != nullptr ? d->image_id : -1;
}

// This and the two colour tests below answer FALSE for an unknown id, so a FALSE does not show
// that the drawable has some other type.
gboolean gimp_drawable_is_indexed(gint32 drawable_ID) {
  record("gimp_drawable_is_indexed", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  return d != nullptr && (d->type == GIMP_INDEXED_IMAGE || d->type == GIMP_INDEXEDA_IMAGE);
}

gboolean gimp_drawable_is_rgb(gint32 drawable_ID) {
  record("gimp_drawable_is_rgb", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  return d != nullptr && (d->type == GIMP_RGB_IMAGE || d->type == GIMP_RGBA_IMAGE);
}

gboolean gimp_drawable_is_gray(gint32 drawable_ID) {
  record("gimp_drawable_is_gray", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  return d != nullptr && (d->type == GIMP_GRAY_IMAGE || d->type == GIMP_GRAYA_IMAGE);
}

GimpImageType gimp_drawable_type(gint32 drawable_ID) {
  record("gimp_drawable_type", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  // An unknown id gives -1, which matches none of the image types.
  return d != nullptr ? d->type : static_cast<GimpImageType>(-1);
}

gboolean gimp_drawable_has_alpha(gint32 drawable_ID) {
  record("gimp_drawable_has_alpha", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  return d != nullptr && d->has_alpha;
}

gint gimp_drawable_bpp(gint32 drawable_ID) {
  record("gimp_drawable_bpp", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  return d != nullptr ? d->bpp : 0;
}

gint gimp_drawable_width(gint32 drawable_ID) {
  record("gimp_drawable_width", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  return d != nullptr ? d->width : 0;
}

gint gimp_drawable_height(gint32 drawable_ID) {
  record("gimp_drawable_height", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  return d != nullptr ? d->height : 0;
}

gboolean gimp_drawable_offsets(gint32 drawable_ID, gint *offset_x, gint *offset_y) {
  record("gimp_drawable_offsets", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  *offset_x = d != nullptr ? d->offset_x : 0;
  *offset_y = d != nullptr ? d->offset_y : 0;
  return d != nullptr;
}

// The return value tells whether there is a selection, not whether the bounds hold pixels. FALSE
// comes with the stored bounds for an unselected drawable, but with four zeros for an unknown id.
gboolean gimp_drawable_mask_bounds(gint32 drawable_ID, gint *x1, gint *y1, gint *x2, gint *y2) {
  record("gimp_drawable_mask_bounds", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  if (d == nullptr) {
    *x1 = *y1 = *x2 = *y2 = 0;
    return FALSE;
  }
  *x1 = d->x1;
  *y1 = d->y1;
  *x2 = d->x2;
  *y2 = d->y2;
  return d->has_selection;
}

// Gives a size where gimp_drawable_mask_bounds gives the far corner: bounds 10,20 to 50,60 become
// 10, 20, 40, 40. FALSE here means that there is nothing to process, selection or not.
gboolean gimp_drawable_mask_intersect(gint32 drawable_ID, gint *x, gint *y, gint *width,
                                      gint *height) {
  record("gimp_drawable_mask_intersect", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  if (d == nullptr) {
    *x = *y = *width = *height = 0;
    return FALSE;
  }
  *x = d->x1;
  *y = d->y1;
  *width = d->x2 - d->x1;
  *height = d->y2 - d->y1;
  return *width > 0 && *height > 0;
}

// Every successful call makes a new handle, even for the same drawable, and each needs its own
// gimp_drawable_detach. The sizes are copied, so a later change to the FakeDrawable does not reach
// the handle.
GimpDrawable *gimp_drawable_get(gint32 drawable_ID) {
  record("gimp_drawable_get", {drawable_ID});
  FakeDrawable *d = find_drawable(drawable_ID);
  if (d == nullptr) {
    ADD_FAILURE() << "gimp_drawable_get on " << drawable_ID << ", which names no drawable";
    return nullptr;
  }
  const guint tw = state().tile_width, th = state().tile_height;
  GimpDrawable *h = g_new0(GimpDrawable, 1);
  h->drawable_id = d->id;
  h->width = static_cast<guint>(d->width);
  h->height = static_cast<guint>(d->height);
  h->bpp = static_cast<guint>(d->bpp);
  // Rounds up so that a partial edge tile counts: a width of 130 with 64-pixel tiles gives (130 +
  // 63) / 64 = 3 columns.
  h->ntile_cols = (h->width + tw - 1) / tw;
  h->ntile_rows = (h->height + th - 1) / th;
  state().live_handles.push_back(h);
  return h;
}

void gimp_drawable_flush(GimpDrawable *drawable) {
  if (drawable == nullptr || !is_handle(drawable)) {
    // The id is logged as -1 because a handle that is not live may not be read.
    record("gimp_drawable_flush", {-1});
    ADD_FAILURE() << "gimp_drawable_flush on a handle that is not live";
    return;
  }
  record("gimp_drawable_flush", {drawable->drawable_id});
  // Matches by drawable id, so tiles written through another handle to the same drawable are sent
  // too, pixel and shadow tiles alike. They stay cached as clean tiles, and using them again costs
  // no fetch.
  for (fake::CachedTile &t : state().cache)
    if (t.key.drawable_id == drawable->drawable_id) put_tile(t);
}

void gimp_drawable_detach(GimpDrawable *drawable) {
  auto &live = state().live_handles;
  auto it = std::find(live.begin(), live.end(), drawable);
  if (it == live.end()) {
    record("gimp_drawable_detach", {-1});
    ADD_FAILURE() << "gimp_drawable_detach on a handle that is not live";
    return;
  }
  // Read now because the id is still needed for the cache work and the handle is freed at the end.
  const gint32 id = drawable->drawable_id;
  record("gimp_drawable_detach", {id});
  // libgimp flushes the drawable's tiles and drops them from the cache.
  auto &cache = state().cache;
  // Sending has to come before the erase: a dirty shadow tile dropped from the cache unsent would
  // leave unsent_shadow_tiles above zero for good.
  for (fake::CachedTile &t : cache)
    if (t.key.drawable_id == id) put_tile(t);
  cache.erase(std::remove_if(cache.begin(), cache.end(),
                             [&](const fake::CachedTile &t) { return t.key.drawable_id == id; }),
              cache.end());
  live.erase(it);
  g_free(drawable);
}

// Expects the shadow to have been written and flushed first. The undo flag is only logged, and
// shadow_made stays set, so a second merge copies the same shadow again.
gboolean gimp_drawable_merge_shadow(gint32 drawable_ID, gboolean undo) {
  record("gimp_drawable_merge_shadow", {drawable_ID, undo});
  FakeDrawable *d = find_drawable(drawable_ID);
  if (d == nullptr) return FALSE;
  // Unflushed tiles fail the test but do not stop the merge, whereas a shadow that was never
  // requested ends it below.
  if (d->unsent_shadow_tiles > 0)
    ADD_FAILURE() << "merge_shadow with " << d->unsent_shadow_tiles
                  << " written shadow tiles not yet flushed";
  if (!d->shadow_made) {
    ADD_FAILURE() << "merge_shadow of drawable " << drawable_ID
                  << ", which has no shadow: no shadow tile was requested";
    return FALSE;
  }
  // A locked drawable or a group refuses the merge with a plain FALSE and no test failure, so a
  // test can exercise the plug-in's handling of that result.
  if (d->locked || d->group) return FALSE;
  // Copies only the rectangle of the bounds, row by row; pixels outside keep their values whatever
  // the shadow holds there. The width check keeps a negative width from turning into a huge
  // unsigned byte count.
  for (int y = d->y1; y < d->y2; ++y)
    if (d->x2 > d->x1)
      std::memcpy(d->pixel(d->x1, y), d->shadow_pixel(d->x1, y),
                  static_cast<std::size_t>(d->x2 - d->x1) * d->bpp);
  return TRUE;
}

// Logs the rectangle without checking it against the drawable or the bounds, which is left to the
// test.
gboolean gimp_drawable_update(gint32 drawable_ID, gint x, gint y, gint width, gint height) {
  record("gimp_drawable_update", {drawable_ID, x, y, width, height});
  return find_drawable(drawable_ID) != nullptr;
}

// ---------------------------------------------------------------------------
// Pixel regions.

void gimp_pixel_rgn_init(GimpPixelRgn *pr, GimpDrawable *drawable, gint x, gint y, gint width,
                         gint height, gint dirty, gint shadow) {
  // The rectangle is logged and stored unchecked; a bad one is reported by check_row at the first
  // row transfer that leaves the drawable.
  record("gimp_pixel_rgn_init",
         {drawable != nullptr ? drawable->drawable_id : -1, x, y, width, height, dirty, shadow});
  if (drawable == nullptr || !is_handle(drawable))
    ADD_FAILURE() << "gimp_pixel_rgn_init on a handle that is not live";
  pr->data = nullptr;
  pr->drawable = drawable;
  pr->bpp = drawable != nullptr ? static_cast<gint>(drawable->bpp) : 0;
  pr->rowstride = pr->bpp * width;
  pr->x = x;
  pr->y = y;
  pr->w = width;
  pr->h = height;
  // dirty and shadow are one-bit fields in GimpPixelRgn, so any non-zero argument is reduced to 1
  // first; a plain 2 would be stored as 0.
  pr->dirty = dirty ? 1 : 0;
  pr->shadow = shadow ? 1 : 0;
  pr->process_count = 0;
}

void gimp_pixel_rgn_get_row(GimpPixelRgn *pr, guchar *buf, gint x, gint y, gint width) {
  record("gimp_pixel_rgn_get_row",
         {pr->drawable != nullptr ? pr->drawable->drawable_id : -1, x, y, width, pr->shadow});
  FakeDrawable *d = check_row("gimp_pixel_rgn_get_row", pr, x, y, width);
  if (d == nullptr) return;
  // Touching for reading leaves a dirty tile dirty. The bytes come straight from the drawable's
  // buffers, so a row written earlier is read back even before it is flushed.
  touch_row(*d, pr->shadow, x, y, width, false);
  const std::uint8_t *from = pr->shadow ? d->shadow_pixel(x, y) : d->pixel(x, y);
  std::memcpy(buf, from, static_cast<std::size_t>(width) * d->bpp);
}

void gimp_pixel_rgn_set_row(GimpPixelRgn *pr, const guchar *buf, gint x, gint y, gint width) {
  record("gimp_pixel_rgn_set_row",
         {pr->drawable != nullptr ? pr->drawable->drawable_id : -1, x, y, width, pr->shadow});
  FakeDrawable *d = check_row("gimp_pixel_rgn_set_row", pr, x, y, width);
  if (d == nullptr) return;
  // Refused before the cache is touched, so the attempt changes neither pixels nor tile counts.
  if (!pr->dirty) {
    ADD_FAILURE() << "gimp_pixel_rgn_set_row on a region not opened dirty";
    return;
  }
  // Marks the tiles dirty, which for a shadow region obliges the plug-in to flush or detach before
  // merging.
  touch_row(*d, pr->shadow, x, y, width, true);
  std::uint8_t *to = pr->shadow ? d->shadow_pixel(x, y) : d->pixel(x, y);
  std::memcpy(to, buf, static_cast<std::size_t>(width) * d->bpp);
}

// ---------------------------------------------------------------------------
// Tile cache, progress, displays.

guint gimp_tile_width(void) { return state().tile_width; }

// Neither tile size query is logged, so they do not appear in call_names().
guint gimp_tile_height(void) { return state().tile_height; }

// The capacity is rounded up to whole kilobytes. Ten 64 x 64 tiles give 163840 bytes, exactly ten;
// three 8 x 8 tiles need 768 bytes but get 1024, which holds four.
void gimp_tile_cache_ntiles(gulong ntiles) {
  record("gimp_tile_cache_ntiles", {static_cast<long long>(ntiles)});
  // libgimp turns a tile count into bytes assuming 4 bytes per pixel.
  const std::size_t kb = (ntiles * state().tile_width * state().tile_height * 4 + 1023) / 1024;
  state().cache_limited = true;
  state().cache_capacity_bytes = kb * 1024;
}

// Replaces any earlier limit. Nothing is pushed out at once; the new capacity applies from the
// next tile reference.
void gimp_tile_cache_size(gulong kilobytes) {
  record("gimp_tile_cache_size", {static_cast<long long>(kilobytes)});
  state().cache_limited = true;
  state().cache_capacity_bytes = kilobytes * 1024;
}

gboolean gimp_progress_init(const gchar *message) {
  record("gimp_progress_init", {}, 0.0, str(message));
  return TRUE;
}

gboolean gimp_progress_update(gdouble percentage) {
  // The fraction is logged as passed, with no check of its range or that it grows.
  record("gimp_progress_update", {}, percentage);
  return TRUE;
}

gboolean gimp_displays_flush(void) {
  record("gimp_displays_flush");
  return TRUE;
}
