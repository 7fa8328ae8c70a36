// SPDX-License-Identifier: GPL-3.0-or-later
// The GObject block every GIMP 3 plug-in program of the project needs, once:
// libgimp 3 asks for a GimpPlugIn subclass whose class lists the procedures,
// creates them and names the message catalogues, and GIMP_MAIN for main().
// A program defines its three functions and then writes
//
//   GIMP3_PLUG_IN(query_procedures, create_procedure, set_i18n)
//
// once, at file scope. Each program is a process of its own, so the type
// name is the same in all of them.
#pragma once

#include <libgimp/gimp.h>

#include "intl/vex_intl.h"

// set_i18n for the plug-ins: the catalogues of the project's one domain, in
// the locale/ folder beside the program, where GIMP 3 looks for a plug-in's
// own; GIMP binds the domain before it queries or runs the plug-in.
inline gboolean gimp3_plugin_catalogues(GimpPlugIn *, const gchar *, gchar **gettext_domain,
                                        gchar **catalog_dir) {
  *gettext_domain = g_strdup(VEX_TEXT_DOMAIN);
  *catalog_dir = g_strdup(VEX_PLUGIN_CATALOG_DIR);
  return TRUE;
}

// set_i18n for the bench and test helpers, whose texts are not translated.
inline gboolean gimp3_plugin_no_catalogues(GimpPlugIn *, const gchar *, gchar **, gchar **) {
  return FALSE;
}

// Attributes a procedure to the project's developers (author and copyright),
// with the given date.
inline void gimp3_plugin_attribute(GimpProcedure *procedure, const gchar *date) {
  const gchar *developers = "The metrivex and blenvex developers";
  gimp_procedure_set_attribution(procedure, developers, developers, date);
}

// An image procedure of a bench or test helper: its run function, the image
// types it takes, and its blurb and help (never translated), attributed to
// the project's developers.
inline GimpProcedure *gimp3_plugin_helper_procedure(GimpPlugIn *plug_in, const gchar *name,
                                                    GimpRunImageFunc run, const gchar *image_types,
                                                    const gchar *blurb, const gchar *help,
                                                    const gchar *date) {
  GimpProcedure *procedure =
      gimp_image_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN, run, nullptr, nullptr);
  gimp_procedure_set_image_types(procedure, image_types);
  gimp_procedure_set_documentation(procedure, blurb, help, name);
  gimp3_plugin_attribute(procedure, date);
  return procedure;
}

#define GIMP3_PLUG_IN(QUERY_PROCEDURES, CREATE_PROCEDURE, SET_I18N)      \
  extern "C" {                                                           \
  G_DECLARE_FINAL_TYPE(VexPlugIn, vex_plug_in, VEX, PLUG_IN, GimpPlugIn) \
  struct _VexPlugIn {                                                    \
    GimpPlugIn parent_instance;                                          \
  };                                                                     \
  G_DEFINE_TYPE(VexPlugIn, vex_plug_in, GIMP_TYPE_PLUG_IN)               \
  static void vex_plug_in_class_init(VexPlugInClass *klass) {            \
    GimpPlugInClass *plug_in_class = GIMP_PLUG_IN_CLASS(klass);          \
    plug_in_class->query_procedures = QUERY_PROCEDURES;                  \
    plug_in_class->create_procedure = CREATE_PROCEDURE;                  \
    plug_in_class->set_i18n = SET_I18N;                                  \
  }                                                                      \
  static void vex_plug_in_init(VexPlugIn *) {}                           \
  }                                                                      \
  GIMP_MAIN(vex_plug_in_get_type())
