// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex for GIMP 2.10: the host-side entry points (query and run, the
// pixel count over pixel regions, the GTK+ 2 dialog over the run state of
// measure_state.h).
#pragma once

#include <cstddef>

#include "area_measure/core/area_core.h"
#include "area_measure/core/measure_state.h"

// The handles the host side takes, declared the way libgimp declares them
// so this header stays free of its headers.
typedef struct _GimpDrawable GimpDrawable;
typedef struct _GimpParam GimpParam;

// The settings record GIMP 2.10 keeps in its data store between runs, under
// kSettingsKey: exactly kSettingsBytes bytes, the DPI and then the scale,
// each a signed 32-bit integer in the machine's byte order (metrivex.cc
// writes and reads it).
inline constexpr char kSettingsKey[] = "Area";
inline constexpr std::size_t kSettingsBytes = 8;

// ---- Host side --------------------------------------------------------------

// The procedure for scripts that counts under the tolerance rule and returns
// the area unrounded, the pixel count and the region count.
inline constexpr char kAreaRuleProcedure[] = "plug-in-metrivex-area";

// The plug-in's query and run procedures (metrivex.cc), in the shapes
// GimpPlugInInfo takes; main.cc hands them to gimp_main. The run procedure
// serves both procedures the query installs, "area" and, for scripts,
// kAreaRuleProcedure.
void area_query(void);
void area_run(const char *name, int nparams, const GimpParam *param, int *nreturn_vals,
              GimpParam **return_vals);

// Pixels of the drawable inside the image's selection (every pixel when
// nothing is selected) whose colour is the context's foreground colour.
// With `regions`, the same pass also counts the separate regions those
// pixels lie in (8-connected) into it; the dialog shows them, scripts do
// not ask. count_pixels.cc.
std::int64_t count_matching_pixels(GimpDrawable *drawable, std::int32_t image_id, int bpp,
                                   std::int64_t *regions = nullptr);

// The pixels of the drawable inside the image's selection that count under
// `rule`: with tolerance 0 those of exactly the foreground colour (the
// count of count_matching_pixels), with more those whose CIEDE2000
// difference to it is at most the tolerance; then the regions smaller
// than the rule's smallest region left out. With `map`, the same pass also
// keeps every pixel's key there (false in *mapped when it did not fit).
// count_pixels.cc.
PixelCount count_with_rule(GimpDrawable *drawable, std::int32_t image_id, int bpp,
                           const ToleranceSettings &rule, DifferenceMap *map = nullptr,
                           bool *mapped = nullptr);

// Builds the measurement dialog from `state` (whose count_in_host and
// image_dpi ask the run's drawable and image), runs the GTK main loop and
// returns when the user closes it; the edited values are then in
// state->settings. Returns at once, changing nothing, when there is no
// display to show it on. measure_dialog.cc.
void run_measure_dialog(RunState *state);
