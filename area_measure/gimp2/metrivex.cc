// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's face to the host: registration of "area" and of the scripts'
// procedure kAreaRuleProcedure, the settings record kept under "Area" and
// the tolerance record beside it, and the run procedure that counts, then
// by run mode opens the dialog or returns the results.

// gimp_drawable_get and gimp_drawable_detach are libgimp's deprecated 2.x
// calls, which this plug-in is written against.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "area_measure/gimp2/metrivex.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <libgimp/gimp.h>

#include "area_measure/core/area_texts.h"
#include "intl/vex_intl.h"

namespace {

// The one run state of the process, shared with the dialog through the
// pointer run_measure_dialog is given.
RunState run_state;

// The host reads these after the run procedure has returned: status and
// area for "area"; status, area, pixels and regions for kAreaRuleProcedure,
// or status and message for its refusals.
GimpParam return_values[4];

// An argument or result of a procedure. GimpParamDef holds its strings as
// writable, but gimp_install_procedure only reads them.
constexpr GimpParamDef def(GimpPDBArgType type, const char *name, const char *description) {
  return {type, const_cast<gchar *>(name), const_cast<gchar *>(description)};
}

GimpParamDef kArgs[] = {
    def(GIMP_PDB_INT32, "run_mode", "Interactive, non-interactive"),
    def(GIMP_PDB_IMAGE, "image", "Input image"),
    def(GIMP_PDB_DRAWABLE, "drawable", "Input drawable"),
    def(GIMP_PDB_INT32, "dpi", "Dots per inch of image"),
    def(GIMP_PDB_INT32, "scale", "Scale of image"),
};

GimpParamDef kReturns[] = {
    def(GIMP_PDB_INT32, "area", "Counted area"),
};

// kAreaRuleProcedure's arguments and results, in GIMP 2.10's own naming.
GimpParamDef kRuleArgs[] = {
    def(GIMP_PDB_INT32, "run-mode",
        "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }"),
    def(GIMP_PDB_IMAGE, "image", "The image"),
    def(GIMP_PDB_DRAWABLE, "drawable", "The RGB or RGBA layer to count in"),
    def(GIMP_PDB_INT32, "dpi", "Resolution of the scan in dots per inch (1 or more)"),
    def(GIMP_PDB_INT32, "scale", "N of the map scale 1:N (1 or more)"),
    def(GIMP_PDB_FLOAT, "tolerance",
        "Largest CIEDE2000 colour difference to the foreground colour that counts (0 or more; 0: "
        "the exact colour only)"),
    def(GIMP_PDB_INT32, "min-region",
        "Smallest region that counts, in pixels (1 or more): pixels of smaller 8-connected regions "
        "do not count"),
};

GimpParamDef kRuleReturns[] = {
    def(GIMP_PDB_FLOAT, "area",
        "The area in the unit the scale gives (mm^2 up to 1:10, m^2 up to 1:100000, km^2 above), "
        "not rounded"),
    def(GIMP_PDB_INT32, "pixels", "The number of pixels that count, or -1 beyond 32 bits"),
    def(GIMP_PDB_INT32, "regions", "The number of regions they lie in, or -1 beyond 32 bits"),
};

// The data store is shared by every plug-in and script, so a record of
// another length under the same key is someone else's: keep the defaults
// rather than copy it into an 8-byte record.
void load_settings(AreaSettings *settings) {
  if (gimp_procedural_db_get_data_size(kSettingsKey) != static_cast<gint>(kSettingsBytes)) return;
  std::uint8_t record[kSettingsBytes];
  if (!gimp_procedural_db_get_data(kSettingsKey, record)) return;
  std::memcpy(&settings->dpi, record, 4);
  std::memcpy(&settings->scale, record + 4, 4);
}

void save_settings(const AreaSettings &settings) {
  std::uint8_t record[kSettingsBytes];
  std::memcpy(record, &settings.dpi, 4);
  std::memcpy(record + 4, &settings.scale, 4);
  gimp_procedural_db_set_data(kSettingsKey, record, kSettingsBytes);
}

// The tolerance record of its own key; one of another length or version is
// someone else's, and the defaults stay.
void load_rule(ToleranceSettings *rule) {
  if (gimp_procedural_db_get_data_size(kToleranceKey) != static_cast<gint>(kToleranceRecordBytes))
    return;
  std::uint8_t record[kToleranceRecordBytes];
  gimp_procedural_db_get_data(kToleranceKey, record);
  decode_tolerance_record(record, sizeof record, rule);
}

void save_rule(const ToleranceSettings &rule) {
  std::uint8_t record[kToleranceRecordBytes];
  encode_tolerance_record(rule, record);
  gimp_procedural_db_set_data(kToleranceKey, record, kToleranceRecordBytes);
}

// The DPI "From image" takes from the image's stored resolution (a
// resolution GIMP cannot give is Unusable).
DpiFromImage dpi_of_image(gint32 image_id) {
  gdouble across = 0.0, down = 0.0;
  if (!gimp_image_get_resolution(image_id, &across, &down)) across = down = NAN;
  return dpi_from_resolution(across, down);
}

std::int32_t current_area(const RunState &state) {
  return area_result(area_in_units(state.settings.dpi, state.settings.scale, state.count));
}

// A count as a 32-bit result: -1 when it does not fit.
gint32 count_result(std::int64_t n) {
  return n <= std::numeric_limits<gint32>::max() ? static_cast<gint32>(n) : -1;
}

// Ends a call of kAreaRuleProcedure with a calling error and the message
// GIMP shows for it (a string after the status).
void refuse_rule_call(int *nreturn_vals, const char *message) {
  static gchar text[256];
  g_strlcpy(text, message, sizeof text);
  return_values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
  return_values[1].type = GIMP_PDB_STRING;
  return_values[1].data.d_string = text;
  *nreturn_vals = 2;
}

// kAreaRuleProcedure: the arguments checked before anything is counted or
// kept, the count under the rule, the three results; a successful call with
// its own values keeps them for the next last-values call and the dialog.
void rule_run(const GimpParam *param, int nparams, int *nreturn_vals) {
  return_values[1].type = GIMP_PDB_FLOAT;
  return_values[1].data.d_float = -1.0;
  return_values[2].type = GIMP_PDB_INT32;
  return_values[2].data.d_int32 = -1;
  return_values[3].type = GIMP_PDB_INT32;
  return_values[3].data.d_int32 = -1;
  *nreturn_vals = 4;

  RunState &state = run_state;
  if (nparams < 3) {
    refuse_rule_call(nreturn_vals, _("The procedure takes seven arguments."));
    return;
  }
  const gint32 run_mode = param[0].data.d_int32;
  const gint32 drawable_id = param[2].data.d_drawable;
  if (!gimp_item_is_valid(drawable_id) || !gimp_item_is_drawable(drawable_id) ||
      gimp_item_get_image(drawable_id) != param[1].data.d_image) {
    refuse_rule_call(nreturn_vals, _("The drawable is not a layer of the image."));
    return;
  }
  if (gimp_drawable_bpp(drawable_id) < 3) {
    refuse_rule_call(nreturn_vals, _("Only RGB and RGBA layers can be measured."));
    return;
  }
  if (run_mode == GIMP_RUN_WITH_LAST_VALS) {
    load_settings(&state.settings);
    load_rule(&state.rule);
  } else {
    if (nparams != 7) {
      refuse_rule_call(nreturn_vals, _("The procedure takes seven arguments."));
      return;
    }
    state.settings.dpi = param[3].data.d_int32;
    state.settings.scale = param[4].data.d_int32;
    const double tolerance = param[5].data.d_float;
    const gint32 min_region = param[6].data.d_int32;
    if (state.settings.dpi < 1 || state.settings.scale < 1) {
      refuse_rule_call(nreturn_vals, _("DPI and scale must be 1 or more."));
      return;
    }
    if (!tolerance_settings_valid(tolerance, min_region)) {
      refuse_rule_call(nreturn_vals, _("The tolerance must be a number of 0 or more and "
                                       "the smallest region 1 pixel or more."));
      return;
    }
    state.rule.tolerance = tolerance;
    state.rule.min_region = min_region;
  }

  GimpDrawable *drawable = gimp_drawable_get(drawable_id);
  const PixelCount counted =
      count_with_rule(drawable, param[1].data.d_image, gimp_drawable_bpp(drawable_id), state.rule);
  gimp_drawable_detach(drawable);

  return_values[1].data.d_float =
      area_in_units(state.settings.dpi, state.settings.scale, counted.pixels);
  return_values[2].data.d_int32 = count_result(counted.pixels);
  return_values[3].data.d_int32 = count_result(counted.regions);
  if (run_mode != GIMP_RUN_WITH_LAST_VALS) {
    save_settings(state.settings);
    save_rule(state.rule);
  }
}

}  // namespace

void area_query(void) {
  // GIMP translates the menu entry, the blurb and the help through the
  // plug-in's domain, which must be registered before the procedure; it
  // keeps the English texts in pluginrc and looks them up when it shows
  // them. The whole menu path is the text looked up.
  gchar *catalogs = vex_bind_program_catalogs();
  gimp_plugin_domain_register(VEX_TEXT_DOMAIN, catalogs);
  g_free(catalogs);
  gimp_install_procedure("area", kAreaBlurb, kAreaHelp, "The metrivex and blenvex developers",
                         "The metrivex and blenvex developers", "0.1 (for gimp 2.2)",
                         // TRANSLATORS: keep "<Image>/Image/" as it is, translate the last part.
                         N_("<Image>/Image/Count Area"), "RGB*", GIMP_PLUGIN, G_N_ELEMENTS(kArgs),
                         G_N_ELEMENTS(kReturns), kArgs, kReturns);
  gimp_install_procedure(
      kAreaRuleProcedure,
      N_("Measures the area of the foreground colour, within a colour tolerance"),
      N_("Counts the pixels inside the selection (the whole layer when nothing is "
         "selected) whose CIEDE2000 colour difference to the foreground colour is at "
         "most the tolerance (with tolerance 0: exactly the foreground colour, as "
         "\"area\" counts), leaves out the pixels of 8-connected regions smaller than "
         "min-region, and returns their area on the ground for the scan's dpi and the "
         "map scale 1:scale, unrounded, with the pixel count and the number of regions. "
         "A run with last values uses those of the last successful run."),
      "The metrivex and blenvex developers", "The metrivex and blenvex developers", "2027", nullptr,
      "RGB*", GIMP_PLUGIN, G_N_ELEMENTS(kRuleArgs), G_N_ELEMENTS(kRuleReturns), kRuleArgs,
      kRuleReturns);
}

void area_run(const char *name, int nparams, const GimpParam *param, int *nreturn_vals,
              GimpParam **return_vals) {
  return_values[0].type = GIMP_PDB_STATUS;
  return_values[0].data.d_status = GIMP_PDB_SUCCESS;
  return_values[1].type = GIMP_PDB_INT32;
  return_values[1].data.d_int32 = -1;
  *nreturn_vals = 2;
  *return_vals = return_values;

  // In the host every run is a process of its own, started with the
  // defaults; starting each call from them keeps a second call in one
  // process the same.
  RunState &state = run_state;
  state = RunState();

  if (name != nullptr && std::strcmp(name, kAreaRuleProcedure) == 0) {
    rule_run(param, nparams, nreturn_vals);
    return;
  }

  if (nparams < 3) {
    return_values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
    return;
  }
  const gint32 run_mode = param[0].data.d_int32;
  const gint32 drawable_id = param[2].data.d_drawable;

  // A script may pass "none" (0 or -1), which gimp_drawable_get cannot take,
  // or an image that does not hold the drawable, whose selection says
  // nothing about it (and for "none" cannot be fetched at all).
  if (!gimp_item_is_valid(drawable_id) || !gimp_item_is_drawable(drawable_id) ||
      gimp_item_get_image(drawable_id) != param[1].data.d_image) {
    return_values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
    return;
  }
  const int bpp = gimp_drawable_bpp(drawable_id);
  // Grey, indexed, channels and masks have no three colour bytes to compare.
  if (bpp < 3) {
    return_values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
    return;
  }
  GimpDrawable *drawable = gimp_drawable_get(drawable_id);
  const gint32 image_id = param[1].data.d_image;

  // Only the dialog shows the region count and follows the tolerance rule:
  // scripts of "area" count exactly and skip the labelling.
  if (run_mode == GIMP_RUN_INTERACTIVE) {
    load_rule(&state.rule);
    // The dialog's tolerance has one decimal and goes to 100: a script's
    // finer or larger one is shown and used as the dialog has it.
    state.rule.tolerance = dialog_tolerance(state.rule.tolerance);
    state.count_in_host = [drawable, image_id, bpp](const ToleranceSettings &rule,
                                                    DifferenceMap *map, bool *mapped) {
      return count_with_rule(drawable, image_id, bpp, rule, map, mapped);
    };
    state.image_dpi = [image_id]() { return dpi_of_image(image_id); };
    count_from_host(state);
  } else {
    state.count = count_matching_pixels(drawable, image_id, bpp);
  }

  switch (run_mode) {
    case GIMP_RUN_INTERACTIVE:
      g_free(vex_bind_program_catalogs());
      load_settings(&state.settings);
      run_measure_dialog(&state);
      save_settings(state.settings);
      save_rule(state.rule);
      break;
    case GIMP_RUN_NONINTERACTIVE:
      if (nparams != 5) {
        return_values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
        break;
      }
      state.settings.dpi = param[3].data.d_int32;
      state.settings.scale = param[4].data.d_int32;
      return_values[1].data.d_int32 = current_area(state);
      save_settings(state.settings);
      break;
    case GIMP_RUN_WITH_LAST_VALS:
      load_settings(&state.settings);
      return_values[1].data.d_int32 = current_area(state);
      break;
    default:
      break;
  }

  gimp_drawable_detach(drawable);
  // The hooks hold the drawable, now released, and the keys were the
  // dialog's.
  state.count_in_host = nullptr;
  state.image_dpi = nullptr;
  state.map = DifferenceMap();
  state.mapped = false;
}
