// SPDX-License-Identifier: GPL-3.0-or-later
// bench_area_baseline: a plug-in that reads what metrivex's count reads and
// counts nothing. Over the selection bounds it reads every row of the
// drawable and, when there is a selection, the same stretch of the selection
// channel at the drawable's position, through pixel regions, with the tile
// cache sized to one row of tiles of each as the count sizes it. Timing
// "area" against it shows what the count itself costs on top of the host's
// tile transfers. With its "cache" argument 0 it leaves the plug-in's
// default tile cache, to show what sizing the cache is worth.
//
// Built twice: bench_area_baseline links libgimp only;
// bench_area_baseline_gtk (BASELINE_PROCEDURE set to its name) also links
// GTK+ 2 as metrivex does for its dialog, so the difference between the two
// is what loading those libraries adds to every start of the plug-in.

// The 2.x drawable, pixel-region and tile-cache calls are deprecated in
// libgimp 2.10 but are the interface metrivex uses, so the baseline uses them.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cstring>

#include <libgimp/gimp.h>

#include "lib/gimp2_bench_plugin.h"

namespace {

#ifndef BASELINE_PROCEDURE
#define BASELINE_PROCEDURE "bench_area_baseline"
#endif
constexpr char kProcedureName[] = BASELINE_PROCEDURE;

gchar *text(const char *s) { return const_cast<gchar *>(s); }

void query(void) {
  static GimpParamDef args[] = {
      {GIMP_PDB_INT32, text("run_mode"), text("Interactive, non-interactive")},
      {GIMP_PDB_IMAGE, text("image"), text("Input image")},
      {GIMP_PDB_DRAWABLE, text("drawable"), text("Input drawable")},
      {GIMP_PDB_INT32, text("cache"),
       text("1: tile cache sized to one row of tiles of each; 0: the default")},
  };
  gimp_install_procedure(kProcedureName, "Reads the drawable and the selection row by row",
                         "Benchmark baseline for metrivex: the same reads, no count",
                         "The metrivex and blenvex developers",
                         "The metrivex and blenvex developers", "2005", nullptr, "RGB*",
                         GIMP_PLUGIN, G_N_ELEMENTS(args), 0, args, nullptr);
}

gulong tiles_across(int x, int width) {
  const int tw = static_cast<int>(gimp_tile_width());
  return static_cast<gulong>((x + width - 1) / tw - x / tw + 1);
}

void read_rows(GimpDrawable *drawable, gint32 image_id, bool size_cache) {
  const gint32 id = drawable->drawable_id;
  const int bpp = static_cast<int>(drawable->bpp);
  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const bool has_selection = gimp_drawable_mask_bounds(id, &x1, &y1, &x2, &y2);
  const int w = x2 - x1, h = y2 - y1;
  if (w <= 0 || h <= 0) return;

  GimpDrawable *mask = nullptr;
  gint ox = 0, oy = 0;
  if (has_selection) {
    mask = gimp_drawable_get(gimp_image_get_selection(image_id));
    gimp_drawable_offsets(id, &ox, &oy);
  }
  // The count asks for the colour once; so does the baseline.
  GimpRGB foreground;
  gimp_context_get_foreground(&foreground);

  if (size_cache) {
    gulong ntiles = tiles_across(x1, w);
    if (mask != nullptr) ntiles += tiles_across(x1 + ox, w);
    gimp_tile_cache_ntiles(ntiles);
  }

  GimpPixelRgn pixels, mask_rgn;
  gimp_pixel_rgn_init(&pixels, drawable, x1, y1, w, h, FALSE, FALSE);
  if (mask != nullptr) gimp_pixel_rgn_init(&mask_rgn, mask, x1 + ox, y1 + oy, w, h, FALSE, FALSE);
  auto *row = static_cast<guchar *>(g_malloc(static_cast<gsize>(w) * bpp));
  auto *mask_row = mask != nullptr ? static_cast<guchar *>(g_malloc(w)) : nullptr;
  for (int y = y1; y < y2; ++y) {
    gimp_pixel_rgn_get_row(&pixels, row, x1, y, w);
    if (mask_row != nullptr) gimp_pixel_rgn_get_row(&mask_rgn, mask_row, x1 + ox, y + oy, w);
  }
  g_free(mask_row);
  g_free(row);
  if (mask != nullptr) gimp_drawable_detach(mask);
}

void run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
         GimpParam **return_vals) {
  GimpPDBStatusType status = GIMP_PDB_CALLING_ERROR;
  if (nparams == 4 && std::strcmp(name, kProcedureName) == 0 &&
      bench_drawable_named(param[2].data.d_drawable) &&
      gimp_drawable_bpp(param[2].data.d_drawable) >= 3) {
    GimpDrawable *drawable = gimp_drawable_get(param[2].data.d_drawable);
    read_rows(drawable, param[1].data.d_image, param[3].data.d_int32 != 0);
    gimp_drawable_detach(drawable);
    status = GIMP_PDB_SUCCESS;
  }
  bench_answer(status, nreturn_vals, return_vals);
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, query, run};

MAIN()
