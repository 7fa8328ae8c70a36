// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's registration with GIMP 3: the GimpPlugIn subclass that names
// and declares the image procedures "area" and, for scripts,
// kAreaRuleProcedure, and hands their runs to area_run and area_rule_run
// (run.cc). The GObject boilerplate libgimp 3 asks for, and nothing else.
#include "area_measure/gimp3/metrivex.h"

#include <cfloat>
#include <climits>

#include "area_measure/core/area_texts.h"
#include "intl/vex_intl.h"
#include "gimp3_plugin/gimp3_plugin.h"

namespace {

// Answers the two questions libgimp puts to a plug-in: which procedures it has, and what a
// procedure of a given name looks like. The two answers are tied by name alone, so a name added to
// the list also needs its branch in the create function, which otherwise returns null for it. Each
// procedure object carries its own run callback, so the choice between the two counts is made
// here, at creation. Argument names, ranges and defaults declared here are what callers see.
constexpr char kProcedure[] = "area";

// The caller frees the list together with its strings, which is why each constant is duplicated
// instead of being put in the list directly.
GList *metrivex_query_procedures(GimpPlugIn *) {
  GList *names = g_list_append(nullptr, g_strdup(kProcedure));
  return g_list_append(names, g_strdup(kAreaRuleProcedure));
}

// The scripts' procedure: no menu entry, the count under the tolerance rule.
GimpProcedure *create_rule_procedure(GimpPlugIn *plug_in, const gchar *name) {
  GimpProcedure *procedure = gimp_image_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN,
                                                      area_rule_run, nullptr, nullptr);
  // Takes RGB images with or without alpha, in line with count_with_rule, which returns an empty
  // count unless the drawable has three colour channels.
  gimp_procedure_set_image_types(procedure, "RGB*");
  // Sensitive only with exactly one drawable selected, as the count reads a single one.
  gimp_procedure_set_sensitivity_mask(procedure, GIMP_PROCEDURE_SENSITIVE_DRAWABLE);
  gimp_procedure_set_documentation(
      procedure, _("Measures the area of the foreground colour, within a colour tolerance"),
      _("Counts the pixels of the one drawable inside the selection (the whole "
        "drawable when nothing is selected) whose CIEDE2000 colour difference to "
        "the foreground colour is at most the tolerance (with tolerance 0: exactly "
        "the foreground colour, as \"area\" counts), leaves out the pixels of "
        "8-connected regions smaller than min-region, and returns their area on "
        "the ground for the scan's dpi and the map scale 1:scale, unrounded, with "
        "the pixel count and the number of regions. A run with last values uses "
        "those of the last successful run."),
      name);
  gimp3_plugin_attribute(procedure, "2027");
  // Both settings start at 1 here, whereas "area" also admits 0. At the defaults, 300 dpi and
  // 1:10000, a pixel is 25.4 / 300 * 10000 = 846.7 mm wide on the ground, so 1000 pixels cover
  // about 716.8 m^2.
  gimp_procedure_add_int_argument(procedure, "dpi", _("DPI"),
                                  _("Resolution of the scan in dots per inch"), 1, INT_MAX, 300,
                                  G_PARAM_READWRITE);
  gimp_procedure_add_int_argument(procedure, "scale", _("Scale"), _("N of the map scale 1:N"), 1,
                                  INT_MAX, 10000, G_PARAM_READWRITE);
  gimp_procedure_add_double_argument(
      procedure, "tolerance", _("Tolerance"),
      _("Largest CIEDE2000 colour difference to the foreground colour that counts "
        "(0: the exact colour only)"),
      0.0, DBL_MAX, 0.0, G_PARAM_READWRITE);
  // The default of 1 leaves nothing out, since a region has at least one pixel.
  gimp_procedure_add_int_argument(
      procedure, "min-region", _("Smallest region"),
      _("Smallest region that counts, in pixels: pixels of smaller 8-connected "
        "regions do not count"),
      1, INT_MAX, 1, G_PARAM_READWRITE);
  gimp_procedure_add_double_return_value(
      procedure, "area", _("Area"),
      _("The area in the unit the scale gives (mm^2 up to 1:10, m^2 up to 1:100000, "
        "km^2 above), not rounded"),
      0.0, DBL_MAX, 0.0, G_PARAM_READWRITE);
  // Counts are 64-bit in PixelCount but this value is a gint: a 50000 x 50000 layer has
  // 2,500,000,000 pixels, above INT_MAX (2,147,483,647). The range therefore begins at -1, to
  // admit the marker.
  gimp_procedure_add_int_return_value(procedure, "pixels", _("Pixels"),
                                      _("The number of pixels that count, or -1 "
                                        "beyond 32 bits"),
                                      -1, INT_MAX, -1, G_PARAM_READWRITE);
  gimp_procedure_add_int_return_value(procedure, "regions", _("Regions"),
                                      _("The number of regions they lie in, or -1 "
                                        "beyond 32 bits"),
                                      -1, INT_MAX, -1, G_PARAM_READWRITE);
  return procedure;
}

GimpProcedure *metrivex_create_procedure(GimpPlugIn *plug_in, const gchar *name) {
  if (g_strcmp0(name, kAreaRuleProcedure) == 0) return create_rule_procedure(plug_in, name);
  // g_strcmp0 accepts null, so a null name also ends here as unknown.
  if (g_strcmp0(name, kProcedure) != 0) return nullptr;
  GimpProcedure *procedure = gimp_image_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN,
                                                      area_run, nullptr, nullptr);
  gimp_procedure_set_image_types(procedure, "RGB*");
  gimp_procedure_set_sensitivity_mask(procedure, GIMP_PROCEDURE_SENSITIVE_DRAWABLE);
  // The label and the path together make the menu entry; the scripts' procedure sets neither.
  gimp_procedure_set_menu_label(procedure, _("Count Area..."));
  gimp_procedure_add_menu_path(procedure, "<Image>/Image");
  gimp_procedure_set_documentation(procedure, _(kAreaBlurb), _(kAreaHelp), name);
  gimp3_plugin_attribute(procedure, "2026");
  gimp_procedure_add_int_argument(procedure, "dpi", _("DPI"), _("Dots per inch of image"), 0,
                                  INT_MAX, 300, G_PARAM_READWRITE);
  gimp_procedure_add_int_argument(procedure, "scale", _("Scale"),
                                  _("Scale of image (N of the map scale 1:N)"), 0, INT_MAX, 10000,
                                  G_PARAM_READWRITE);
  // An integer, so it cannot carry the fraction that the scripts' procedure returns as a double; 0
  // stays a real area, distinct from -1.
  gimp_procedure_add_int_return_value(procedure, "area", _("Area"),
                                      _("Counted area, or -1 when there is none"), -1, INT_MAX, -1,
                                      G_PARAM_READWRITE);
  return procedure;
}

}  // namespace

// Both functions have internal linkage, so this line is the only way libgimp reaches them.
GIMP3_PLUG_IN(metrivex_query_procedures, metrivex_create_procedure, gimp3_plugin_catalogues)
