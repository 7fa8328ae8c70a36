// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex for GIMP 3: the host-side pieces (the run function of "area",
// the count over GeglBuffers, the settings kept in a global parasite, the
// GTK 3 dialog over the run state of measure_state.h). The GObject part
// that registers the procedure lives in main.cc alone, so tests can link
// everything else against stand-ins for libgimp.
#pragma once

#include "area_measure/core/area_core.h"
#include "area_measure/core/measure_state.h"

#include <libgimp/gimp.h>

// The procedure for scripts that counts under the tolerance rule and returns
// the area unrounded, the pixel count and the region count.
inline constexpr char kAreaRuleProcedure[] = "plug-in-metrivex-area";

// Name of the global parasite that keeps dpi and scale between runs and,
// being persistent, between sessions of GIMP. run.cc.
inline constexpr char kSettingsParasite[] = "metrivex-area-settings";

// The run function of the image procedure "area" (GimpRunImageFunc).
// run.cc.
GimpValueArray *area_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                         GimpDrawable **drawables, GimpProcedureConfig *config, gpointer run_data);

// The run function of kAreaRuleProcedure. run.cc.
GimpValueArray *area_rule_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                              GimpDrawable **drawables, GimpProcedureConfig *config,
                              gpointer run_data);

// The tolerance and smallest region of the last successful run (the
// defaults when GIMP holds none that this plug-in can read), kept in the
// global parasite kToleranceKey. run.cc.
ToleranceSettings load_rule(void);
void save_rule(const ToleranceSettings &rule);

// The DPI the dialog's "From image" button takes from the image's stored
// resolution (dpi_from_resolution's rule; a resolution GIMP cannot give is
// kUnusable). run.cc.
DpiFromImage dpi_of_image(GimpImage *image);

// The settings of the last successful run, or the defaults when GIMP holds
// none (or a record this plug-in cannot read). run.cc.
AreaSettings load_settings(void);
void save_settings(const AreaSettings &settings);

// Pixels of `drawable` inside the image's selection, as the user sees it
// (every pixel of the drawable when nothing is selected), whose colour
// channels equal the context's foreground colour in the drawable's own
// format. With `use_worker`, more than one core and channels deeper than 8
// bits, strips are counted on a worker thread while the next is read; the
// count is the same either way. With `regions`, the same pass also counts
// the separate regions those pixels lie in (8-connected) into it; the
// dialog shows them, scripts do not ask. count_pixels.cc.
std::int64_t count_matching_pixels(GimpImage *image, GimpDrawable *drawable, bool use_worker = true,
                                   std::int64_t *regions = nullptr);

// The pixels of `drawable` inside the image's selection that count under
// `rule`: with tolerance 0 those count_matching_pixels counts (the exact
// rule, in the drawable's own format), with more those whose CIEDE2000
// difference to the foreground colour is at most the tolerance, the colours
// taken as sRGB (8-bit sRGB layers as their bytes are, the others through
// their sRGB value); then the regions smaller than the rule's smallest
// region left out. With `map`, the same pass also keeps every pixel's key
// there (false in *mapped when it did not fit). count_pixels.cc.
PixelCount count_with_rule(GimpImage *image, GimpDrawable *drawable, const ToleranceSettings &rule,
                           DifferenceMap *map = nullptr, bool *mapped = nullptr);

// Builds the measurement dialog from `state` (whose count_in_host and
// image_dpi ask the run's drawable and image), runs it and returns when the
// user closes it; the edited values are then in state->settings. Returns at
// once, changing nothing, when there is no display to show it on.
// measure_dialog.cc.
void run_measure_dialog(RunState *state);
