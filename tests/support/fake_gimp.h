// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the libgimp calls the plug-ins make, linked into the
// host-seam tests in place of libgimp. The tests compile against the real
// libgimp headers (for GimpDrawable, GimpPixelRgn, GimpParam, ...) but link
// only GLib and these definitions, so a run procedure or a driver can be
// called directly, with drawables the test describes, and every host call it
// makes is recorded in order with its arguments.
//
// The state lives in one record, fake::State, reset by fake::reset() at the
// start of each test. Stand-ins for calls only one plug-in makes may live in
// their own file (for example fake_gimp_area.cc) and keep their state in the
// fields of State set aside for them here.
//
// What the stand-ins do:
// - Drawables are looked up by ID in State::drawables. An ID that is not in
//   the table is not a valid item: gimp_item_is_valid answers FALSE and the
//   other queries answer FALSE or 0, as the host does. gimp_drawable_get on
//   such an ID records a test failure (the real call returns NULL and the
//   plug-in crashes).
// - Pixel regions read from FakeDrawable::pixels (or ::shadow for a shadow
//   region) and write to ::pixels or ::shadow; rows outside the drawable, or
//   outside the region, and writes to a region not opened dirty are test
//   failures. The shadow starts filled with kShadowFill, so pixels that were
//   never written stand out.
// - The plug-in's tile cache is modelled as libgimp keeps it: least recently
//   used tiles, a capacity in bytes of ntiles x tile width x tile height x 4
//   set by gimp_tile_cache_ntiles (unlimited until it is called), each tile
//   booked at that full size whatever its bpp or edge size, a tile
//   fetched from the host on first use (also a shadow tile about to be
//   written), a written tile sent back when it leaves the cache or on
//   gimp_drawable_flush. State::tile_fetches and ::tile_puts count those
//   transfers, so a test can see a cache that thrashes.
// - gimp_drawable_merge_shadow copies the shadow over ::pixels within the
//   mask bounds (the selection's partial values are not modelled). On a
//   locked drawable or a layer group it changes nothing and answers FALSE, as
//   the host refuses it. Merging while written tiles are still unsent (no
//   flush since the last set_row) is a test failure, and so is merging a
//   shadow the host never made: it makes one on the first request for a
//   shadow tile, and answers a merge without one with a critical warning.
// - Every libgimp call must come from the thread that called fake::reset();
//   a call from another thread is a test failure.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include <libgimp/gimp.h>

namespace fake {

// Byte the shadow buffer holds before anything is written to it.
constexpr std::uint8_t kShadowFill = 0xA5;

struct FakeDrawable {
  gint32 id = 0;
  gint32 image_id = 1;
  int width = 0;
  int height = 0;
  int bpp = 0;
  bool has_alpha = false;
  GimpImageType type = GIMP_RGB_IMAGE;
  int offset_x = 0;
  int offset_y = 0;
  std::vector<std::uint8_t> pixels;  // row-major, width * bpp bytes a row
  std::vector<std::uint8_t> shadow;  // same layout, starts as kShadowFill
  bool is_drawable = true;           // false: a valid item that is not a drawable
  bool locked = false;               // gimp_item_get_lock_content
  bool group = false;                // gimp_item_is_group
  // gimp_drawable_mask_bounds: its answer (is there a selection) and the
  // bounds, x2 and y2 exclusive. add_drawable sets the whole drawable.
  bool has_selection = false;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Shadow tiles written but not yet sent back to the host.
  int unsent_shadow_tiles = 0;
  // The host made the shadow buffer (a shadow tile was requested).
  bool shadow_made = false;

  std::uint8_t *pixel(int x, int y) {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * bpp;
  }
  std::uint8_t *shadow_pixel(int x, int y) {
    return shadow.data() + (static_cast<std::size_t>(y) * width + x) * bpp;
  }
};

// One libgimp call: its name and its arguments, integers (IDs, coordinates,
// flags, sizes) in order in `ints`, a fraction in `real`, a string in `text`.
struct Call {
  std::string fn;
  std::vector<long long> ints;
  double real = 0.0;
  std::string text;
};

struct ParamDef {
  GimpPDBArgType type;
  std::string name;
  std::string description;
};

// What gimp_install_procedure was given.
struct Registration {
  std::string name, blurb, help, author, copyright, date, menu_label, image_types;
  GimpPDBProcType type = GIMP_INTERNAL;
  int n_params = 0;
  int n_return_vals = 0;
  std::vector<ParamDef> params;
  std::vector<ParamDef> return_vals;
  bool return_vals_null = true;
};

struct TileKey {
  gint32 drawable_id;
  bool shadow;
  int col, row;
  bool operator<(const TileKey &o) const;
  bool operator==(const TileKey &o) const;
};

struct CachedTile {
  TileKey key;
  std::size_t bytes;
  bool dirty;
};

struct State {
  std::map<gint32, FakeDrawable> drawables;
  guint tile_width = 64;
  guint tile_height = 64;

  std::vector<Call> calls;
  std::vector<Registration> procedures;
  // What gimp_plugin_domain_register was given, in order.
  std::vector<std::pair<std::string, std::string>> domains;
  const GimpPlugInInfo *plug_in_info = nullptr;

  // gimp_drawable_get handles not yet detached.
  std::vector<GimpDrawable *> live_handles;

  // Tile cache model: unlimited until the plug-in sizes it.
  bool cache_limited = false;
  std::size_t cache_capacity_bytes = 0;
  std::vector<CachedTile> cache;  // least recently used first
  long tile_fetches = 0;
  long tile_puts = 0;

  std::thread::id host_thread;

  // Area plug-in: procedural-db data, context foreground colour, image
  // selection, gtkrc path, image resolution. Filled in and used by fake_gimp_area.cc.
  std::map<std::string, std::vector<std::uint8_t>> pdb_data;  // by key
  GimpRGB foreground = {0.0, 0.0, 0.0, 1.0};
  std::map<gint32, gint32> image_selection;  // image ID -> channel ID
  std::string gtkrc = "/nonexistent/metrivex-test-gtkrc";
  // Image ID -> (horizontal, vertical) resolution in dpi.
  std::map<gint32, std::pair<double, double>> image_resolution;
};

State &state();

// Clears everything: drawables, log, registrations, cache, counters; the
// calling thread becomes the one allowed to call libgimp.
void reset();

// Adds a drawable of the given type (bpp and alpha follow from it), pixels
// zero, shadow kShadowFill, no selection (bounds = whole drawable).
FakeDrawable &add_drawable(gint32 id, int width, int height, GimpImageType type);

// Selects the rectangle: mask bounds become [x1,x2) x [y1,y2) and
// gimp_drawable_mask_bounds answers TRUE.
void set_bounds(FakeDrawable &d, int x1, int y1, int x2, int y2);

// Appends a call to the log; every stand-in records itself with this, and
// checks that it is called from the host thread.
void record(const char *fn, std::vector<long long> ints = {}, double real = 0.0,
            std::string text = std::string());

// Calls to `fn`, in order; all call names, in order; how many calls to fn.
std::vector<Call> calls_to(const std::string &fn);
std::vector<std::string> call_names();
int count(const std::string &fn);

// Index of the first call to fn in the log, or -1.
int first_index(const std::string &fn);

}  // namespace fake
