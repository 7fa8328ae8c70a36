// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the libgimp 3 calls only metrivex's GIMP 3 adapter makes, on
// top of the shared ones in fake_gimp3.h: the context's foreground colour
// (a real GeglColor), global parasites (real GimpParasite records of
// libgimpbase, kept by name), the image's resolution, the procedures' names and return values (a
// real GimpValueArray), procedure configs holding "dpi" and "scale" (and, for kAreaRuleProcedure,
// "tolerance" and "min-region"), and a stand-in for the dialog (run_measure_dialog) that hands the
// run's state to the test. Every stand-in records itself in fake3's call log.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "area_measure/gimp3/metrivex.h"
#include "tests/support/fake_gimp3.h"

namespace fake3area {

// fake3::reset(), and the foreground (opaque black), parasites and dialog
// hook cleared.
void reset();

// The context's foreground colour: `pixel` in the babl format named
// `format` (e.g. "R'G'B'A double").
void set_foreground(const char *format, const void *pixel);

struct Parasite {
  guint32 flags = 0;
  std::vector<std::uint8_t> data;
};
// GIMP's global parasites by name.
std::map<std::string, Parasite> &parasites();

// What the run function is handed: a procedure (named "area") and a config
// with the given dpi and scale.
GimpProcedure *procedure();
GimpProcedureConfig *config(int dpi, int scale);

// The same for kAreaRuleProcedure: its procedure (whose return values are
// the area, a double, and two ints) and a config holding its four values.
GimpProcedure *rule_procedure();
GimpProcedureConfig *rule_config(int dpi, int scale, double tolerance, int min_region);

// A run of kAreaRuleProcedure's return values, read (and released).
struct RuleResult {
  GimpPDBStatusType status = GIMP_PDB_EXECUTION_ERROR;
  bool has_results = false;  // the three slots after the status hold a double and two ints
  double area = 0;
  int pixels = 0, regions = 0;
  std::string error;
};
RuleResult take_rule(GimpValueArray *values);

// A run's return values, read (and released).
struct Result {
  GimpPDBStatusType status = GIMP_PDB_EXECUTION_ERROR;
  bool has_area = false;  // the slot after the status holds an int
  int area = 0;
  std::string error;  // the error message, on an error status
};
Result take(GimpValueArray *values);

// The resolution gimp_image_get_resolution answers, (across, down) in dpi,
// by image ID. An image without an entry answers FALSE and 0, as GIMP does
// for one that is not there.
std::map<gint32, std::pair<double, double>> &resolutions();

// Called by the stand-in run_measure_dialog with the run's state, in place
// of the dialog: the test may look at it, edit the settings, and count again
// as Refresh does. Each call is also recorded as "run_measure_dialog" with
// the settings it was opened with.
extern std::function<void(RunState *)> on_dialog;

}  // namespace fake3area
