/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The bench's null area operation "vex:bench-null-area": a GEGL module built
 * only for the bench (bench/gimp3_filter_bench.sh), never installed. It does
 * what vex:blenvex must do around its pixel rule and nothing else: asks for
 * a one-pixel border, works in the input's own format, reads the region and
 * its border with the edges repeated, and writes the region unchanged. The
 * bench times GIMP's merge of vex:blenvex against the merge of this one. */
#include <gegl-plugin.h>
#include <string.h>

#ifdef GEGL_PROPERTIES

/* no properties */

#else

#define GEGL_OP_AREA_FILTER
#define GEGL_OP_NAME vex_bench_null_area
#define GEGL_OP_C_SOURCE null_area_op.c

#include "gegl-op.h"

static void prepare(GeglOperation *operation) {
  GeglOperationAreaFilter *area = GEGL_OPERATION_AREA_FILTER(operation);
  const Babl *format = gegl_operation_get_source_format(operation, "input");

  if (format == NULL) format = babl_format("RGBA float");
  area->left = area->right = area->top = area->bottom = 1;
  gegl_operation_set_format(operation, "input", format);
  gegl_operation_set_format(operation, "output", format);
}

/* The input's bounds, as vex:blenvex gives them (an area filter's default
 * is one pixel more on each side). */
static GeglRectangle get_bounding_box(GeglOperation *operation) {
  GeglRectangle none = {0, 0, 0, 0};
  const GeglRectangle *in = gegl_operation_source_get_bounding_box(operation, "input");

  return in ? *in : none;
}

static GeglAbyssPolicy get_abyss_policy(GeglOperation *operation, const gchar *input_pad) {
  (void)operation;
  (void)input_pad;
  return GEGL_ABYSS_CLAMP;
}

/* Strips of about 256 KiB of source rows, as vex:blenvex reads them: each
 * strip with its border in one read, its rows copied out of the border (the
 * null rule, where vex:blenvex runs its row function) and written in one
 * write. vex:blenvex's own work in the same pattern, less the rule. */
static gboolean process(GeglOperation *operation, GeglBuffer *input, GeglBuffer *output,
                        const GeglRectangle *roi, gint level) {
  const Babl *format = gegl_operation_get_format(operation, "output");
  const gint bpp = babl_format_get_bytes_per_pixel(format);
  const gint stride = (roi->width + 2) * bpp;
  const gint out_stride = roi->width * bpp;
  const gint rows = MIN(MAX(1, (256 << 10) / stride), MAX(1, roi->height));
  guchar *source = g_try_malloc((gsize)stride * (rows + 2));
  guchar *out = g_try_malloc((gsize)out_stride * rows);
  gint y, r;

  (void)level;
  if (source == NULL || out == NULL) {
    g_free(source);
    g_free(out);
    return FALSE;
  }
  for (y = roi->y; y < roi->y + roi->height; y += rows) {
    const gint n = MIN(rows, roi->y + roi->height - y);
    GeglRectangle src = {roi->x - 1, y - 1, roi->width + 2, n + 2};
    GeglRectangle dst = {roi->x, y, roi->width, n};

    gegl_buffer_get(input, &src, 1.0, format, source, stride, GEGL_ABYSS_CLAMP);
    for (r = 0; r < n; ++r)
      memcpy(out + (gsize)out_stride * r, source + (gsize)stride * (r + 1) + bpp, out_stride);
    gegl_buffer_set(output, &dst, 0, format, out, out_stride);
  }
  g_free(source);
  g_free(out);
  return TRUE;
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

  /* Not "hidden": GIMP 3.2's filter calls refuse hidden operations as
   * unknown. */
  gegl_operation_class_set_keys(
      operation_class, "name", BENCH_OP_NAME, "title", "Bench null area filter", "categories",
      "misc", "description", "Copies its input through a one-pixel area filter (bench only)", NULL);
}

#endif
