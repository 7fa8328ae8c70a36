/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The bench's null area operation "vex:bench-null-area": a GEGL module built
 * only for the bench (bench/gimp3_filter_bench.sh), never installed. It does
 * what vex:blenvex must do around its pixel rule and nothing else: asks for
 * a one-pixel border, works in the input's own format, reads the region and
 * its border with the edges repeated, and writes the region unchanged. The
 * bench times GIMP's merge of vex:blenvex against the merge of this one. */
#include <gegl-plugin.h>

#ifdef GEGL_PROPERTIES

/* no properties */

#else

#define GEGL_OP_AREA_FILTER
#define GEGL_OP_NAME     vex_bench_null_area
#define GEGL_OP_C_SOURCE null_area_op.c

#include "gegl-op.h"

static void
prepare (GeglOperation *operation)
{
  GeglOperationAreaFilter *area = GEGL_OPERATION_AREA_FILTER (operation);
  const Babl *format = gegl_operation_get_source_format (operation, "input");

  if (format == NULL)
    format = babl_format ("RGBA float");
  area->left = area->right = area->top = area->bottom = 1;
  gegl_operation_set_format (operation, "input", format);
  gegl_operation_set_format (operation, "output", format);
}

static GeglAbyssPolicy
get_abyss_policy (GeglOperation *operation, const gchar *input_pad)
{
  (void) operation;
  (void) input_pad;
  return GEGL_ABYSS_CLAMP;
}

/* The region with its border in one read, the region itself in one write
 * from inside that memory: the least a one-pixel area filter moves. */
static gboolean
process (GeglOperation       *operation,
         GeglBuffer          *input,
         GeglBuffer          *output,
         const GeglRectangle *roi,
         gint                 level)
{
  const Babl   *format = gegl_operation_get_format (operation, "output");
  const gint    bpp = babl_format_get_bytes_per_pixel (format);
  GeglRectangle src = { roi->x - 1, roi->y - 1, roi->width + 2, roi->height + 2 };
  const gint    stride = src.width * bpp;
  guchar       *pixels = g_try_malloc ((gsize) stride * src.height);

  (void) level;
  if (pixels == NULL)
    return FALSE;
  gegl_buffer_get (input, &src, 1.0, format, pixels, stride, GEGL_ABYSS_CLAMP);
  gegl_buffer_set (output, roi, 0, format, pixels + stride + bpp, stride);
  g_free (pixels);
  return TRUE;
}

static void
gegl_op_class_init (GeglOpClass *klass)
{
  GeglOperationClass           *operation_class = GEGL_OPERATION_CLASS (klass);
  GeglOperationFilterClass     *filter_class = GEGL_OPERATION_FILTER_CLASS (klass);
  GeglOperationAreaFilterClass *area_class = GEGL_OPERATION_AREA_FILTER_CLASS (klass);

  operation_class->prepare = prepare;
  filter_class->process = process;
  area_class->get_abyss_policy = get_abyss_policy;

  gegl_operation_class_set_keys (operation_class,
    "name",        BENCH_OP_NAME,
    "title",       "Bench null area filter",
    "categories",  "hidden",
    "description", "Copies its input through a one-pixel area filter (bench only)",
    NULL);
}

#endif
