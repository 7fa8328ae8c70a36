// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's program entry for GIMP 3: the fixed GObject block libgimp 3
// needs (the plug-in type, its procedure list, the procedure's registration)
// and the run function that hands the call to blenvex_run_drawables.
//
// The menu entry Filters > Enhance > Blenvex belongs to the GEGL operation
// vex:blenvex (the live filter) whenever GIMP can load it; the procedure
// then registers without a menu label or path and stays a script call. When
// GIMP cannot load the operation (the plug-in installed alone, an older
// install, a GEGL module folder GIMP does not read), the procedure keeps the
// entry, so the user has exactly one either way. The plug-in process
// inherits GIMP's environment, so its GEGL searches the same module folders
// as GIMP's own.
#include <libgimp/gimp.h>

#include "edge_smooth/gimp3/blenvex.h"
#include "intl/vex_intl.h"
#include "gimp3_plugin/gimp3_plugin.h"

namespace {

constexpr char kOperation[] = "vex:blenvex";

// Set while GIMP queries the plug-in (the only time it records menu
// entries); a run creates the procedure without a query first.
bool querying = false;

// Whether GEGL, searching the folders GIMP searches, has the operation.
// libgimp does not start GEGL's operation registry in a plug-in; starting it
// loads the module folders once, which only the query pays for.
bool operation_installed() {
  gegl_init(nullptr, nullptr);
  return gegl_has_operation(kOperation);
}

GimpValueArray *run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                    GimpDrawable **drawables, GimpProcedureConfig *, gpointer) {
  GError *error = nullptr;
  const GimpPDBStatusType status = blenvex_run_drawables(run_mode, image, drawables, &error);
  // new_return_values takes the error over.
  return gimp_procedure_new_return_values(procedure, status, error);
}

}  // namespace

static GList *blenvex_query_procedures(GimpPlugIn *) {
  querying = true;
  return g_list_append(nullptr, g_strdup(kBlenvexProcedure));
}

static GimpProcedure *blenvex_create_procedure(GimpPlugIn *plug_in, const gchar *name) {
  if (g_strcmp0(name, kBlenvexProcedure) != 0) return nullptr;
  GimpProcedure *procedure =
      gimp_image_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN, run, nullptr, nullptr);
  gimp_procedure_set_image_types(procedure, "RGB*, GRAY*");
  gimp_procedure_set_sensitivity_mask(
      procedure, GIMP_PROCEDURE_SENSITIVE_DRAWABLE | GIMP_PROCEDURE_SENSITIVE_DRAWABLES);
  if (!querying || !operation_installed()) {
    gimp_procedure_set_menu_label(procedure, _("Blenvex"));
    gimp_procedure_add_menu_path(procedure, "<Image>/Filters/Enhance");
  }
  gimp_procedure_set_documentation(
      procedure, _("Soften the stair-stepped edges of pixel art"),
      _("Magnifies every pixel inside the selection bounds three times with the "
        "Scale3x rules and averages the nine sub-pixels back into one. Stair-stepped "
        "edges soften; flat areas, straight edges, one-pixel lines and fully "
        "transparent pixels stay as they are. Works in the drawable's own precision, "
        "on every selected drawable, as one undo step. It has no settings."),
      name);
  gimp3_plugin_attribute(procedure, "2005");
  return procedure;
}

GIMP3_PLUG_IN(blenvex_query_procedures, blenvex_create_procedure, gimp3_plugin_catalogues)
