/* SPDX-License-Identifier: GPL-3.0-or-later */
/* blenvex as a GEGL operation, "vex:blenvex": the same pixel rule as the
 * plug-ins, as an area filter that GIMP 3 can keep live on a layer and that
 * GEGL's own tools run. This file is the registration, in C because GEGL's
 * gegl-op.h includes it again (GEGL_OP_C_SOURCE) to generate the GObject
 * type; the pixels are blenvex_process.cc's.
 *
 * The operation works in the input's own format (see blenvex_op_pad_format),
 * reads one pixel around each output pixel, and beyond the input's bounds
 * sees, as its property "edges" says, the input's edge pixels repeated (as
 * the plug-in does at a layer's edges) or the pixels of the opposite edge
 * (for a tile that repeats: GEGL's loop abyss). Its output covers exactly
 * the input's bounds. With a selection GIMP hands it only the selection's
 * bounding box, unless the filter dialog's input is set to the entire
 * layer. */

/* Its texts are translated in the project's text domain, bound to the
 * catalogues beside the module file when GEGL registers the module (so
 * before any class is built), which is why this file has its own module
 * entry points (GEGL_OP_BUNDLE). gegl-op.h translates the enum's labels in
 * GETTEXT_PACKAGE. */

#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* dladdr */
#endif

#include "intl/vex_intl.h"

#ifndef GETTEXT_PACKAGE
#define GETTEXT_PACKAGE VEX_TEXT_DOMAIN
#endif

#ifdef GEGL_PROPERTIES

/* GEGL's property list: a macro language of its own, kept as GEGL writes it. */
/* clang-format off */
enum_start (vex_blenvex_edges)
  enum_value (VEX_BLENVEX_EDGES_REPEAT, "repeat", N_("Repeat edge pixels"))
  enum_value (VEX_BLENVEX_EDGES_WRAP,   "wrap",   N_("Wrap around (tile)"))
enum_end (VexBlenvexEdges)

property_enum (edges, _("Edges"), VexBlenvexEdges, vex_blenvex_edges,
               VEX_BLENVEX_EDGES_REPEAT)
  description (_("What the smoothing sees beyond the layer's edges: its edge "
                 "pixels repeated, or the pixels of the opposite edge, so that "
                 "a tile still tiles without a seam"))
/* clang-format on */

#else

#define GEGL_OP_AREA_FILTER
#define GEGL_OP_NAME vex_blenvex
#define GEGL_OP_C_SOURCE blenvex_op.c
#define GEGL_OP_BUNDLE

#include <dlfcn.h>

#include "gegl-op.h"
#include "blenvex_op.h"

static void prepare(GeglOperation *operation) {
  GeglOperationAreaFilter *area = GEGL_OPERATION_AREA_FILTER(operation);
  const Babl *format = blenvex_op_pad_format(gegl_operation_get_source_format(operation, "input"));

  area->left = area->right = area->top = area->bottom = 1;
  gegl_operation_set_format(operation, "input", format);
  gegl_operation_set_format(operation, "output", format);
}

/* The input's bounds, not the area filter's default of one pixel more on
 * each side: the edges repeat or wrap rather than spread outwards. */
static GeglRectangle get_bounding_box(GeglOperation *operation) {
  GeglRectangle none = {0, 0, 0, 0};
  const GeglRectangle *in = gegl_operation_source_get_bounding_box(operation, "input");

  return in ? *in : none;
}

/* Beyond the input's bounds: its edge pixels, or the opposite edge's. */
static GeglAbyssPolicy abyss_of(GeglOperation *operation) {
  return GEGL_PROPERTIES(operation)->edges == VEX_BLENVEX_EDGES_WRAP ? GEGL_ABYSS_LOOP
                                                                     : GEGL_ABYSS_CLAMP;
}

static GeglAbyssPolicy get_abyss_policy(GeglOperation *operation, const gchar *input_pad) {
  (void)input_pad;
  return abyss_of(operation);
}

static gboolean process(GeglOperation *operation, GeglBuffer *input, GeglBuffer *output,
                        const GeglRectangle *roi, gint level) {
  return blenvex_op_process(input, output, roi, level,
                            gegl_operation_get_format(operation, "output"), abyss_of(operation));
}

static void gegl_op_class_init(GeglOpClass *klass) {
  GeglOperationClass *operation_class = GEGL_OPERATION_CLASS(klass);
  GeglOperationFilterClass *filter_class = GEGL_OPERATION_FILTER_CLASS(klass);
  GeglOperationAreaFilterClass *area_class = GEGL_OPERATION_AREA_FILTER_CLASS(klass);

  operation_class->prepare = prepare;
  operation_class->get_bounding_box = get_bounding_box;
  operation_class->threaded = TRUE;
  filter_class->process = process;
  area_class->get_abyss_policy = get_abyss_policy;

  gegl_operation_class_set_keys(
      operation_class, "name", "vex:blenvex", "title", _("Blenvex"), "categories", "enhance",
      /* The result depends on where the input's edges are: GIMP's filter
       * dialog then offers, with a selection, the entire layer as input, so
       * that the edges wrapped round are the layer's, not the selection's. */
      "position-dependent", "true", "description",
      _("Softens the stair-stepped edges of pixel art (Scale3x, averaged back to one pixel)"),
      "gimp:menu-path", "<Image>/Filters/Enhance", "gimp:menu-label", _("Blenvex"), NULL);
}

G_MODULE_EXPORT const GeglModuleInfo *gegl_module_query(GTypeModule *module) {
  (void)module;
  return &modinfo;
}

/* A byte of this module's own, whose address dladdr places in the
 * module's file. (Not gegl_module_register: every GEGL module exports one,
 * and a reference to it may resolve to another module's.) */
static const char this_module = 0;

/* The catalogues are found beside the module file GEGL loaded, wherever
 * it was installed (the user's GEGL folder, the system's, a test's). */
G_MODULE_EXPORT gboolean gegl_module_register(GTypeModule *module) {
  Dl_info info;

  if (dladdr(&this_module, &info) != 0)
    g_free(vex_bind_catalogs_beside(info.dli_fname, VEX_GEGL_CATALOG_DIR));
  gegl_op_vex_blenvex_register_type(module);
  return TRUE;
}

#endif
