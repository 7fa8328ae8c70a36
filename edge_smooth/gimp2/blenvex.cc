// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's outward face: the registration of "gimp_plugin_blenvex" with the
// host and the run procedure that checks a call, prepares the host side
// (progress, tile cache) and hands the drawable to the row-window driver.

// The 2.x drawable and tile-cache calls are deprecated in libgimp 2.10 but are
// the interface this plug-in is written against.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cstring>

#include <libgimp/gimp.h>

#include "edge_smooth/gimp2/blenvex.h"
#include "intl/vex_intl.h"

namespace {

constexpr char kProcedureName[] = "gimp_plugin_blenvex";
constexpr char kAttribution[] = "The metrivex and blenvex developers";

// libgimp's registration records take non-const strings.
gchar *text(const char *s) { return const_cast<gchar *>(s); }

// A drawable the filter can work on. Scripts may hand over the IDs 0 and -1
// ("none"), an indexed drawable the menus never offer, or a drawable the host
// will refuse to merge into (locked pixels, a layer group); all are turned
// away before anything is touched.
bool drawable_accepted(gint32 drawable_id) {
  if (!gimp_item_is_valid(drawable_id) || !gimp_item_is_drawable(drawable_id)) return false;
  if (gimp_drawable_is_indexed(drawable_id)) return false;
  if (gimp_item_get_lock_content(drawable_id)) return false;
  if (gimp_item_is_group(drawable_id)) return false;
  return true;
}

}  // namespace

void blenvex_query(void) {
  static GimpParamDef args[] = {
      {GIMP_PDB_INT32, text("run_mode"), text("Interactive, non-interactive")},
      {GIMP_PDB_IMAGE, text("image"), text("Input image")},
      {GIMP_PDB_DRAWABLE, text("drawable"), text("Input drawable")},
  };
  // GIMP translates the menu entry, the blurb and the help through the
  // plug-in's domain, registered before the procedure; the whole menu path
  // is the text it looks up.
  gchar *catalogs = vex_bind_program_catalogs();
  gimp_plugin_domain_register(VEX_TEXT_DOMAIN, catalogs);
  g_free(catalogs);
  gimp_install_procedure(
      kProcedureName, N_("Soften the stair-stepped edges of pixel art"),
      N_("Magnifies every pixel inside the selection bounds three times with the "
         "Scale3x rules and averages the nine sub-pixels back into one. "
         "Stair-stepped edges soften; flat areas, straight edges, one-pixel lines "
         "and fully transparent pixels stay as they are. It has no settings."),
      kAttribution, kAttribution, "2005",
      // TRANSLATORS: keep "<Image>/Filters/Enhance/" as it is, translate the
      // last part (the underscore marks the access key).
      N_("<Image>/Filters/Enhance/_Blenvex..."), "RGB*, GRAY*", GIMP_PLUGIN, G_N_ELEMENTS(args), 0,
      args, nullptr);
}

void blenvex_run(const char *name, int nparams, const GimpParam *param, int *nreturn_vals,
                 GimpParam **return_vals) {
  // The host reads the answer after this function has returned.
  static GimpParam values[1];
  *nreturn_vals = 1;
  *return_vals = values;
  GimpPDBStatusType status = GIMP_PDB_SUCCESS;

  if (nparams < 3) {
    status = GIMP_PDB_CALLING_ERROR;
  } else {
    const GimpRunMode run_mode = static_cast<GimpRunMode>(param[0].data.d_int32);
    const gint32 drawable_id = param[2].data.d_drawable;
    // The image (param[1]) is not needed: the drawable carries everything.
    GimpDrawable *drawable =
        drawable_accepted(drawable_id) ? gimp_drawable_get(drawable_id) : nullptr;

    // Byte-wise up to and including the terminating zero.
    const bool accepted = drawable != nullptr && std::strcmp(name, kProcedureName) == 0 &&
                          (run_mode != GIMP_RUN_NONINTERACTIVE || nparams == 3);
    if (accepted) {
      g_free(vex_bind_program_catalogs());
      gimp_progress_init(_("Blenvexing..."));
      gimp_tile_cache_ntiles(2 * (drawable->width / gimp_tile_width()) + 2);
      smooth_drawable(drawable);
      if (run_mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
    } else {
      status = GIMP_PDB_CALLING_ERROR;
    }
    if (drawable != nullptr) gimp_drawable_detach(drawable);
  }

  values[0].type = GIMP_PDB_STATUS;
  values[0].data.d_status = status;
}
