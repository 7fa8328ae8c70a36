// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex for GIMP 3: the run logic behind "plug-in-blenvex" as plain
// functions, apart from the GObject boilerplate in main.cc, so that the
// host-seam tests can call them with stand-ins for libgimp 3.
#pragma once

#include <libgimp/gimp.h>

// The procedure's name in GIMP's procedure database.
inline constexpr char kBlenvexProcedure[] = "plug-in-blenvex";

// The body of the image procedure: checks every drawable first (an indexed,
// content-locked, group or invalid one, or none at all, is a calling error
// with a message in *error and nothing touched), then smooths each one within
// its selection bounds, all in one undo group, with progress; flushes the
// displays unless the run is non-interactive.
GimpPDBStatusType blenvex_run_drawables(GimpRunMode run_mode, GimpImage *image,
                                        GimpDrawable **drawables, GError **error);

// Whether the pixel rule has a form for pixels of this babl format (grey or
// RGB, with or without alpha, in any of GIMP's precisions).
bool blenvex_format_supported(const Babl *format);

// Smooths one drawable's selection bounds into its shadow buffer in strips of
// `strip_rows` rows, in the drawable's own format, then merges the shadow
// with undo and updates the bounds. Progress runs from `progress_from` to
// `progress_to`. Returns false (and touches nothing) when the selection
// misses the drawable or its format is one the rule has no form for. With
// use_worker, each strip is smoothed on a second thread while the next is
// read and the one before written; only the calling thread calls libgimp.
bool smooth_drawable(GimpDrawable *drawable, double progress_from, double progress_to,
                     int strip_rows = 256, bool use_worker = false);
