// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's run logic in GIMP 3: what a call is refused for, and the pass
// over every drawable handed over, inside one undo group.
#include <string>

#include "edge_smooth/gimp3/blenvex.h"
#include "intl/vex_intl.h"

namespace {

GQuark blenvex_error_quark() { return g_quark_from_static_string("blenvex-error"); }

std::string name_of(GimpDrawable *drawable) {
  gchar *name = gimp_item_get_name(GIMP_ITEM(drawable));
  std::string s = name ? name : "";
  g_free(name);
  return s;
}

// Why the drawable cannot be smoothed, or empty when it can. Scripts can hand
// over what the menus never offer; the host would refuse to merge into a
// locked drawable or a group, so those are turned away up front, before
// anything is touched.
std::string refusal(GimpDrawable *drawable) {
  if (drawable == nullptr || !gimp_item_is_valid(GIMP_ITEM(drawable)))
    return _("Blenvex was handed a drawable that does not exist.");
  const char *format = nullptr;
  if (gimp_drawable_is_indexed(drawable))
    format =
        _("Blenvex cannot smooth the indexed drawable \"%s\": convert the image to RGB "
          "or grayscale first.");
  else if (gimp_item_is_group(GIMP_ITEM(drawable)))
    format = _("Blenvex cannot smooth the layer group \"%s\": pick the layers inside it.");
  else if (gimp_item_get_lock_content(GIMP_ITEM(drawable)))
    format = _("Blenvex cannot smooth \"%s\": its pixels are locked.");
  else if (!blenvex_format_supported(gimp_drawable_get_format(drawable)))
    format = _("Blenvex has no form for the pixel format of \"%s\".");
  if (format == nullptr) return std::string();
  gchar *text = g_strdup_printf(format, name_of(drawable).c_str());
  std::string why = text;
  g_free(text);
  return why;
}

}  // namespace

GimpPDBStatusType blenvex_run_drawables(GimpRunMode run_mode, GimpImage *image,
                                        GimpDrawable **drawables, GError **error) {
  int n = 0;
  while (drawables != nullptr && drawables[n] != nullptr) ++n;
  if (n == 0) {
    g_set_error(error, blenvex_error_quark(), 0, "%s", _("Blenvex needs at least one drawable."));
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
  gimp_progress_init(_("Blenvexing..."));
  const bool use_worker = g_get_num_processors() > 1;
  for (int k = 0; k < n; ++k)
    smooth_drawable(drawables[k], static_cast<double>(k) / n, static_cast<double>(k + 1) / n, 256,
                    use_worker);
  gimp_progress_update(1.0);
  gimp_image_undo_group_end(image);

  if (run_mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
  return GIMP_PDB_SUCCESS;
}
