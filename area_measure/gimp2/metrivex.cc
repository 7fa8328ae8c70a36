// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's face to the host: registration of "area", the settings record
// kept under "Area", and the run procedure that counts, then by run mode
// opens the dialog or returns the area as an integer.

// gimp_drawable_get and gimp_drawable_detach are libgimp's deprecated 2.x
// calls, which this plug-in is written against.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "area_measure/gimp2/metrivex.h"

#include <cinttypes>
#include <cstring>

#include <libgimp/gimp.h>

#include "intl/vex_intl.h"

namespace {

// The one run state of the process, shared with the dialog through the
// pointer run_measure_dialog is given.
RunState run_state;

// The host reads these after the run procedure has returned.
GimpParam return_values[2];

// Tables for gimp_install_procedure, which takes writable strings.
gchar kArgRunMode[] = "run_mode";
gchar kArgRunModeDesc[] = "Interactive, non-interactive";
gchar kArgImage[] = "image";
gchar kArgImageDesc[] = "Input image";
gchar kArgDrawable[] = "drawable";
gchar kArgDrawableDesc[] = "Input drawable";
gchar kArgDpi[] = "dpi";
gchar kArgDpiDesc[] = "Dots per inch of image";
gchar kArgScale[] = "scale";
gchar kArgScaleDesc[] = "Scale of image";
gchar kRetArea[] = "area";
gchar kRetAreaDesc[] = "Counted area";

GimpParamDef kArgs[] = {
    {GIMP_PDB_INT32, kArgRunMode, kArgRunModeDesc},
    {GIMP_PDB_IMAGE, kArgImage, kArgImageDesc},
    {GIMP_PDB_DRAWABLE, kArgDrawable, kArgDrawableDesc},
    {GIMP_PDB_INT32, kArgDpi, kArgDpiDesc},
    {GIMP_PDB_INT32, kArgScale, kArgScaleDesc},
};

GimpParamDef kReturns[] = {
    {GIMP_PDB_INT32, kRetArea, kRetAreaDesc},
};

// The data store is shared by every plug-in and script, so a record of
// another length under the same key is someone else's: keep the defaults
// rather than copy it into an 8-byte record.
void load_settings(AreaSettings *settings) {
  if (gimp_procedural_db_get_data_size(kSettingsKey) ==
      static_cast<gint>(kSettingsBytes))
    gimp_procedural_db_get_data(kSettingsKey, settings);
}

void save_settings(const AreaSettings &settings) {
  gimp_procedural_db_set_data(kSettingsKey, &settings, kSettingsBytes);
}

std::int32_t current_area(const RunState &state) {
  return area_result(
      area_in_units(state.settings.dpi, state.settings.scale, state.count));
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
  gimp_install_procedure(
      "area", N_("Counts area of scanned image."),
      N_("Counts the pixels of the foreground colour inside the selection and "
         "turns the count into an area on the ground from the scan resolution "
         "(dpi) and the map scale 1:scale: square millimetres up to 1:10, "
         "square metres up to 1:100000, square kilometres above. Returns the "
         "area truncated to an integer, or -1 when there is none (dpi 0, or an "
         "area beyond 32 bits); an interactive run shows it in a dialog and "
         "returns -1."),
      "The metrivex and blenvex developers", "The metrivex and blenvex developers",
      "0.1 (for gimp 2.2)",
      // TRANSLATORS: keep "<Image>/Image/" as it is, translate the last part.
      N_("<Image>/Image/Count Area"), "RGB*", GIMP_PLUGIN, G_N_ELEMENTS(kArgs),
      G_N_ELEMENTS(kReturns), kArgs, kReturns);
}

void area_run(const char *name, int nparams, const GimpParam *param,
              int *nreturn_vals, GimpParam **return_vals) {
  (void)name;  // one procedure: the name says nothing new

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
  state.bpp = gimp_drawable_bpp(drawable_id);
  area_trace("bpp: %d\n", state.bpp);
  // Grey, indexed, channels and masks have no three colour bytes to compare.
  if (state.bpp < 3) {
    return_values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
    return;
  }
  state.drawable = gimp_drawable_get(drawable_id);
  state.image_id = param[1].data.d_image;

  // Only the dialog shows the region count: scripts skip the labelling.
  state.count = count_matching_pixels(
      state.drawable, state.image_id, state.bpp,
      run_mode == GIMP_RUN_INTERACTIVE ? &state.regions : nullptr);
  area_trace("pixels: %" PRId64 "\n", state.count);

  switch (run_mode) {
    case GIMP_RUN_INTERACTIVE:
      g_free(vex_bind_program_catalogs());
      load_settings(&state.settings);
      run_measure_dialog(&state);
      save_settings(state.settings);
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

  gimp_drawable_detach(state.drawable);
  state.drawable = nullptr;
  state.readout = nullptr;
  state.regions_readout = nullptr;
  state.dpi_entry = nullptr;
  state.dpi_note = nullptr;
}
