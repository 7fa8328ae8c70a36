// SPDX-License-Identifier: GPL-3.0-or-later
// A test-only GIMP 3 plug-in: "plug-in-test-proc-texts" answers the menu
// label, the blurb and the help that GIMP holds for the procedure NAME, as libgimp's
// view of the PDB gives them (what GIMP's menus and Procedure Browser
// show). Script-Fu has no call of its own for these in GIMP 3.0.
#include <libgimp/gimp.h>

#include "gimp3_plugin/gimp3_plugin.h"

namespace {

constexpr char kProcedure[] = "plug-in-test-proc-texts";

GimpValueArray *run(GimpProcedure *procedure, GimpProcedureConfig *config, gpointer) {
  gchar *name = nullptr;
  g_object_get(config, "name", &name, nullptr);
  GimpProcedure *asked = gimp_pdb_lookup_procedure(gimp_get_pdb(), name);
  g_free(name);
  if (asked == nullptr)
    return gimp_procedure_new_return_values(
        procedure, GIMP_PDB_CALLING_ERROR,
        g_error_new_literal(GIMP_PLUG_IN_ERROR, 0, "no such procedure"));
  GimpValueArray *values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  const gchar *label = gimp_procedure_get_menu_label(asked);
  const gchar *blurb = gimp_procedure_get_blurb(asked);
  const gchar *help = gimp_procedure_get_help(asked);
  GIMP_VALUES_SET_STRING(values, 1, label != nullptr ? label : "");
  GIMP_VALUES_SET_STRING(values, 2, blurb != nullptr ? blurb : "");
  GIMP_VALUES_SET_STRING(values, 3, help != nullptr ? help : "");
  return values;
}

}  // namespace

static GList *proc_texts_query_procedures(GimpPlugIn *) {
  return g_list_append(nullptr, g_strdup(kProcedure));
}

static GimpProcedure *proc_texts_create_procedure(GimpPlugIn *plug_in, const gchar *name) {
  GimpProcedure *p =
      gimp_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN, run, nullptr, nullptr);
  gimp_procedure_set_documentation(p, "Test only: a procedure's menu label, blurb and help",
                                   "Test only.", name);
  gimp3_plugin_attribute(p, "2027");
  gimp_procedure_add_string_argument(p, "name", "Name", "The procedure", "", G_PARAM_READWRITE);
  gimp_procedure_add_string_return_value(p, "menu-label", "Menu label", "Its menu label", "",
                                         G_PARAM_READWRITE);
  gimp_procedure_add_string_return_value(p, "blurb", "Blurb", "Its blurb", "", G_PARAM_READWRITE);
  gimp_procedure_add_string_return_value(p, "help", "Help", "Its help", "", G_PARAM_READWRITE);
  return p;
}

GIMP3_PLUG_IN(proc_texts_query_procedures, proc_texts_create_procedure, gimp3_plugin_no_catalogues)
