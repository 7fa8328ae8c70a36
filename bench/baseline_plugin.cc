// SPDX-License-Identifier: GPL-3.0-or-later
// bench_blenvex_baseline: a plug-in that does everything blenvex does on the
// host side and nothing else. It sizes the tile cache the same way, reads
// every row of the selection bounds from the drawable, writes it unchanged
// to the shadow, reports progress on the same rows, then flushes, merges with
// undo and updates the bounds. Timing blenvex against it shows what the
// smoothing itself costs on top of the host's transfers and merge.

// The 2.x drawable, pixel-region and tile-cache calls are deprecated in
// libgimp 2.10 but are the interface blenvex uses, so the baseline uses them.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cstring>

#include <libgimp/gimp.h>

#include "lib/gimp2_bench_plugin.h"

namespace {

constexpr char kProcedureName[] = "bench_blenvex_baseline";

gchar *text(const char *s) { return const_cast<gchar *>(s); }

void query(void) {
  static GimpParamDef args[] = {
      {GIMP_PDB_INT32, text("run_mode"), text("Interactive, non-interactive")},
      {GIMP_PDB_IMAGE, text("image"), text("Input image")},
      {GIMP_PDB_DRAWABLE, text("drawable"), text("Input drawable")},
  };
  gimp_install_procedure(kProcedureName, "Copies the drawable through its shadow",
                         "Benchmark baseline for blenvex: the same host work, no smoothing",
                         "The metrivex and blenvex developers",
                         "The metrivex and blenvex developers", "2005", nullptr, "RGB*, GRAY*",
                         GIMP_PLUGIN, G_N_ELEMENTS(args), 0, args, nullptr);
}

void copy_through_shadow(GimpDrawable *drawable) {
  const gint32 id = drawable->drawable_id;
  const int width = static_cast<int>(drawable->width);
  const int height = static_cast<int>(drawable->height);
  const int bpp = static_cast<int>(drawable->bpp);
  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  gimp_drawable_mask_bounds(id, &x1, &y1, &x2, &y2);

  GimpPixelRgn src, dst;
  gimp_pixel_rgn_init(&src, drawable, 0, 0, width, height, FALSE, FALSE);
  gimp_pixel_rgn_init(&dst, drawable, 0, 0, width, height, TRUE, TRUE);
  guchar *row = static_cast<guchar *>(g_malloc(static_cast<gsize>(width) * bpp));
  for (int y = y1; y < y2; ++y) {
    gimp_pixel_rgn_get_row(&src, row, 0, y, width);
    gimp_pixel_rgn_set_row(&dst, row + x1 * bpp, x1, y, x2 - x1);
    if ((y & 31) == 0) gimp_progress_update(static_cast<gdouble>(y - y1) / (y2 - y1));
  }
  gimp_progress_update(1.0);
  g_free(row);

  gimp_drawable_flush(drawable);
  // As blenvex: empty bounds leave the host without a shadow to merge.
  if (x1 < x2 && y1 < y2) gimp_drawable_merge_shadow(id, TRUE);
  gimp_drawable_update(id, x1, y1, x2 - x1, y2 - y1);
}

void run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
         GimpParam **return_vals) {
  GimpPDBStatusType status = GIMP_PDB_CALLING_ERROR;
  if (nparams >= 3 && std::strcmp(name, kProcedureName) == 0 &&
      bench_drawable_named(param[2].data.d_drawable)) {
    GimpDrawable *drawable = gimp_drawable_get(param[2].data.d_drawable);
    gimp_progress_init("Copying...");
    gimp_tile_cache_ntiles(2 * (drawable->width / gimp_tile_width()) + 2);
    copy_through_shadow(drawable);
    gimp_drawable_detach(drawable);
    status = GIMP_PDB_SUCCESS;
  }
  bench_answer(status, nreturn_vals, return_vals);
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, query, run};

MAIN()
