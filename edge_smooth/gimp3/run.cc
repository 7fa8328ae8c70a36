// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's run logic in GIMP 3: what a call is refused for, and the pass
// over every drawable handed over, inside one undo group.
#include <libintl.h>

#include <string>

#include "edge_smooth/gimp3/blenvex.h"

namespace {

GQuark blenvex_error_quark() { return g_quark_from_static_string("blenvex-error"); }

// A drawable is a GimpItem; the handles are converted without libgimp's
// type-checking casts, which the host-seam stand-ins cannot satisfy.
GimpItem *item_of(GimpDrawable *drawable) { return reinterpret_cast<GimpItem *>(drawable); }

std::string name_of(GimpDrawable *drawable) {
  gchar *name = gimp_item_get_name(item_of(drawable));
  std::string s = name ? name : "";
  g_free(name);
  return s;
}

// Why the drawable cannot be smoothed, or empty when it can. Scripts can hand
// over what the menus never offer; the host would refuse to merge into a
// locked drawable or a group, so those are turned away up front, before
// anything is touched.
std::string refusal(GimpDrawable *drawable) {
  if (drawable == nullptr || !gimp_item_is_valid(item_of(drawable)))
    return "Blenvex was handed a drawable that does not exist.";
  if (gimp_drawable_is_indexed(drawable))
    return "Blenvex cannot smooth the indexed drawable \"" + name_of(drawable) +
           "\": convert the image to RGB or grayscale first.";
  if (gimp_item_is_group(item_of(drawable)))
    return "Blenvex cannot smooth the layer group \"" + name_of(drawable) +
           "\": pick the layers inside it.";
  if (gimp_item_get_lock_content(item_of(drawable)))
    return "Blenvex cannot smooth \"" + name_of(drawable) + "\": its pixels are locked.";
  if (!blenvex_format_supported(gimp_drawable_get_format(drawable)))
    return "Blenvex has no form for the pixel format of \"" + name_of(drawable) + "\".";
  return std::string();
}

}  // namespace

GimpPDBStatusType blenvex_run_drawables(GimpRunMode run_mode, GimpImage *image,
                                        GimpDrawable **drawables, GError **error) {
  int n = 0;
  while (drawables != nullptr && drawables[n] != nullptr) ++n;
  if (n == 0) {
    g_set_error(error, blenvex_error_quark(), 0, "Blenvex needs at least one drawable.");
    return GIMP_PDB_CALLING_ERROR;
  }
  for (int k = 0; k < n; ++k) {
    const std::string why = refusal(drawables[k]);
    if (!why.empty()) {
      g_set_error(error, blenvex_error_quark(), 0, "%s", why.c_str());
      return GIMP_PDB_CALLING_ERROR;
    }
  }

  gimp_image_undo_group_start(image);
  gimp_progress_init(gettext("Blenvexing..."));
  const bool use_worker = g_get_num_processors() > 1;
  for (int k = 0; k < n; ++k)
    smooth_drawable(drawables[k], static_cast<double>(k) / n, static_cast<double>(k + 1) / n, 256,
                    use_worker);
  gimp_progress_update(1.0);
  gimp_image_undo_group_end(image);

  if (run_mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
  return GIMP_PDB_SUCCESS;
}
