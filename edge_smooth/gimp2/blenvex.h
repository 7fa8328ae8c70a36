// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex for GIMP 2.10: the plug-in's query and run procedures and the
// row-window driver over pixel regions. They take libgimp's own records,
// named here by forward declaration so that this header stays free of host
// headers; only the files that make host calls include <libgimp/gimp.h>.
#pragma once

#include "edge_smooth/core/pixel_rule.h"

struct _GimpDrawable;
struct _GimpParam;

// Registers "gimp_plugin_blenvex" with the host's procedure database.
void blenvex_query(void);

// The run procedure handed to gimp_main: checks the call, starts the
// progress display, sizes the tile cache, smooths the drawable and answers
// with a one-element status array that outlives the call.
void blenvex_run(const char *name, int nparams, const _GimpParam *param, int *nreturn_vals,
                 _GimpParam **return_vals);

// Smooths every pixel inside the selection bounds of the drawable into its
// shadow buffer, row by row through a RowWindow, then merges the shadow with
// undo and marks the bounds as changed. Progress must already be started.
// Uses a worker thread for the smoothing when the machine has more than one
// core.
void smooth_drawable(_GimpDrawable *drawable);

// The same pass, with the rows smoothed on one worker thread between the
// host transfers (use_worker) or on the calling thread. Only the calling
// thread calls libgimp; host calls and output are the same either way.
void smooth_drawable_on(_GimpDrawable *drawable, bool use_worker);
