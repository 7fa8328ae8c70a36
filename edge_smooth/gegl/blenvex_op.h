/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The pixel work of the GEGL operation vex:blenvex, in C++ (blenvex_process.cc)
 * behind a C interface, so that the operation's registration (blenvex_op.c,
 * which GEGL's gegl-op.h makes C) can call it. No GEGL type is used beyond
 * the Babl format, GeglBuffer and GeglRectangle the operation already has. */
#ifndef VEX_BLENVEX_OP_H
#define VEX_BLENVEX_OP_H

#include <gegl.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The format the operation's pads take for an input of `source` format (NULL
 * when unknown): the source itself when the rule can work on it (grey or RGB,
 * with or without alpha, in any TRC and space, of 8-, 16- or 32-bit unsigned
 * integers, half, float or double channels); a premultiplied one becomes the
 * straight format of the same model, type and space; anything else (another
 * colour model, a palette, a channel type the rule has no form for) the RGB
 * or RGBA format of the same space, in its own type when the rule has one,
 * else in float. */
const Babl *blenvex_op_pad_format(const Babl *source);

/* Smooths the output rectangle `roi` (at mipmap `level`, in that level's
 * coordinates) of `output` from `input`, both in `pad_format` (one given by
 * blenvex_op_pad_format). Beyond the input's abyss rectangle the pixels are
 * those `abyss` gives: GEGL_ABYSS_CLAMP repeats the edge pixels,
 * GEGL_ABYSS_LOOP takes those of the opposite edge. Keeps no state between
 * calls and allocates its own scratch, so any number of threads may call it
 * at once. FALSE when the format has no rule. */
gboolean blenvex_op_process(GeglBuffer *input, GeglBuffer *output, const GeglRectangle *roi,
                            gint level, const Babl *pad_format, GeglAbyssPolicy abyss);

#ifdef __cplusplus
}
#endif

#endif
