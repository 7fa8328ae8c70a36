// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's run functions in GIMP 3: "area" checks what it was handed,
// counts, then by run mode opens the dialog or returns the area as an
// integer; kAreaRuleProcedure checks its arguments too, counts under the
// tolerance rule and returns the area unrounded, the pixel count and the
// region count. And the settings of the last successful run, kept in
// persistent global parasites: dpi and scale in one, the tolerance and the
// smallest region in another.
//
// GIMP 3 keeps "last values" of its own, but only from interactive runs: a
// last-values run after a script's call would get the script's values from
// before. The parasite is written by every successful run that has values
// to keep (interactive on close, non-interactive with its arguments), so a
// last-values run always uses the latest, also after GIMP was restarted.
#include "area_measure/gimp3/metrivex.h"

#include <cmath>
#include <cstdarg>
#include <limits>

#include "intl/vex_intl.h"

namespace {

// The parasite's record: a version, then dpi and scale, each 32 bits,
// little-endian whatever the machine (the profile may move to another one).
constexpr std::uint32_t kRecordVersion = 1;
constexpr std::size_t kRecordBytes = 12;

void put32(std::uint8_t *p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t *p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

GimpValueArray *calling_error(GimpProcedure *procedure, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// A calling error with a message a person can read; libgimp passes it on
// to the caller (Script-Fu shows it in its error).
GimpValueArray *calling_error(GimpProcedure *procedure, const char *format, ...) {
  va_list args;
  va_start(args, format);
  gchar *message = g_strdup_vprintf(format, args);
  va_end(args);
  GError *error = g_error_new_literal(GIMP_PLUG_IN_ERROR, 0, message);
  g_free(message);
  return gimp_procedure_new_return_values(procedure, GIMP_PDB_CALLING_ERROR, error);
}

std::int32_t current_area(const RunState &state) {
  return area_result(area_in_units(state.settings.dpi, state.settings.scale, state.count));
}

// What "area" and kAreaRuleProcedure refuse alike: anything but one RGB or
// RGBA drawable of the image. Null when the drawables can be measured.
GimpValueArray *refuse_drawables(GimpProcedure *procedure, GimpImage *image,
                                 GimpDrawable **drawables) {
  const char *name = gimp_procedure_get_name(procedure);
  int n_drawables = 0;
  while (drawables != nullptr && drawables[n_drawables] != nullptr) ++n_drawables;
  if (n_drawables != 1)
    return calling_error(procedure,
                         _("Procedure '%s' measures one drawable at a time; it was given %d."),
                         name, n_drawables);
  GimpDrawable *drawable = drawables[0];

  // The selection of another image says nothing about this drawable.
  GimpImage *owner = gimp_item_get_image(GIMP_ITEM(drawable));
  if (image == nullptr || owner == nullptr || gimp_image_get_id(owner) != gimp_image_get_id(image))
    return calling_error(procedure, _("Procedure '%s': the drawable is not one of the image's."),
                         name);

  // Grey, indexed, channels and masks have no three colour channels to compare.
  const Babl *format = gimp_drawable_get_format(drawable);
  const int components = babl_format_get_n_components(format);
  const int colour_channels = components - (babl_format_has_alpha(format) ? 1 : 0);
  if (babl_format_is_palette(format) || colour_channels != 3) {
    gchar *item_name = gimp_item_get_name(GIMP_ITEM(drawable));
    GimpValueArray *refusal = calling_error(
        procedure, _("Procedure '%s' counts colours of RGB and RGBA layers only; '%s' is %s."),
        name, item_name,
        babl_format_is_palette(format) ? _("indexed")
        : colour_channels == 1         ? _("a grey layer or a channel")
                                       : _("not RGB"));
    g_free(item_name);
    return refusal;
  }
  return nullptr;
}

// Hands the data of the global parasite `name` and its size to `read`, when
// GIMP holds one.
template <typename Read>
void read_record(const char *name, Read read) {
  GimpParasite *parasite = gimp_get_parasite(name);
  if (parasite == nullptr) return;
  guint32 size = 0;
  const auto *data = static_cast<const std::uint8_t *>(gimp_parasite_get_data(parasite, &size));
  read(data, size);
  gimp_parasite_free(parasite);
}

// Keeps `record` as the persistent global parasite `name`, in place of any
// before it.
void keep_record(const char *name, const std::uint8_t *record, std::size_t size) {
  GimpParasite *parasite =
      gimp_parasite_new(name, GIMP_PARASITE_PERSISTENT, static_cast<guint32>(size), record);
  gimp_attach_parasite(parasite);
  gimp_parasite_free(parasite);
}

// A count as a 32-bit result: -1 when it does not fit.
gint count_result(std::int64_t n) {
  return n <= std::numeric_limits<gint>::max() ? static_cast<gint>(n) : -1;
}

}  // namespace

DpiFromImage dpi_of_image(GimpImage *image) {
  gdouble across = 0.0, down = 0.0;
  if (!gimp_image_get_resolution(image, &across, &down)) across = down = NAN;
  return dpi_from_resolution(across, down);
}

AreaSettings load_settings(void) {
  AreaSettings settings;
  read_record(kSettingsParasite, [&settings](const std::uint8_t *data, guint32 size) {
    // Anything but a record of this version (another program's parasite of
    // the same name, a damaged profile) leaves the defaults.
    if (data != nullptr && size == kRecordBytes && get32(data) == kRecordVersion) {
      settings.dpi = static_cast<std::int32_t>(get32(data + 4));
      settings.scale = static_cast<std::int32_t>(get32(data + 8));
    }
  });
  return settings;
}

void save_settings(const AreaSettings &settings) {
  std::uint8_t record[kRecordBytes];
  put32(record, kRecordVersion);
  put32(record + 4, static_cast<std::uint32_t>(settings.dpi));
  put32(record + 8, static_cast<std::uint32_t>(settings.scale));
  keep_record(kSettingsParasite, record, kRecordBytes);
}

GimpValueArray *area_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                         GimpDrawable **drawables, GimpProcedureConfig *config, gpointer) {
  if (GimpValueArray *refusal = refuse_drawables(procedure, image, drawables)) return refusal;
  GimpDrawable *drawable = drawables[0];

  RunState state;
  // Only the dialog shows the region count and follows the tolerance rule:
  // scripts of "area" count exactly and skip the labelling.
  if (run_mode == GIMP_RUN_INTERACTIVE) {
    // The dialog's tolerance has one decimal and goes to 100: a script's
    // finer or larger one is shown and used as the dialog has it.
    state.rule = load_rule();
    state.rule.tolerance = dialog_tolerance(state.rule.tolerance);
    state.count_in_host = [image, drawable](const ToleranceSettings &rule, DifferenceMap *map,
                                            bool *mapped) {
      return count_with_rule(image, drawable, rule, map, mapped);
    };
    state.image_dpi = [image]() { return dpi_of_image(image); };
    count_from_host(state);
  } else {
    state.count = count_matching_pixels(image, drawable, true);
  }

  GimpValueArray *values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  std::int32_t area = -1;
  switch (run_mode) {
    case GIMP_RUN_INTERACTIVE:
      state.settings = load_settings();
      run_measure_dialog(&state);
      save_settings(state.settings);
      save_rule(state.rule);
      break;
    case GIMP_RUN_NONINTERACTIVE: {
      gint dpi = 0, scale = 0;
      g_object_get(config, "dpi", &dpi, "scale", &scale, nullptr);
      state.settings.dpi = dpi;
      state.settings.scale = scale;
      area = current_area(state);
      save_settings(state.settings);
      break;
    }
    case GIMP_RUN_WITH_LAST_VALS:
      state.settings = load_settings();
      area = current_area(state);
      break;
    default:
      break;
  }
  GIMP_VALUES_SET_INT(values, 1, area);
  return values;
}

ToleranceSettings load_rule(void) {
  ToleranceSettings rule;
  read_record(kToleranceKey, [&rule](const std::uint8_t *data, guint32 size) {
    // Anything but a record of this version leaves the defaults.
    decode_tolerance_record(data, size, &rule);
  });
  return rule;
}

void save_rule(const ToleranceSettings &rule) {
  std::uint8_t record[kToleranceRecordBytes];
  encode_tolerance_record(rule, record);
  keep_record(kToleranceKey, record, kToleranceRecordBytes);
}

GimpValueArray *area_rule_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                              GimpDrawable **drawables, GimpProcedureConfig *config, gpointer) {
  if (GimpValueArray *refusal = refuse_drawables(procedure, image, drawables)) return refusal;
  GimpDrawable *drawable = drawables[0];
  const char *name = gimp_procedure_get_name(procedure);

  // A script's values, checked before anything is counted or kept (GIMP
  // holds the arguments to their declared ranges; a NaN gets through); a
  // last-values run takes those of the last successful run.
  AreaSettings settings;
  ToleranceSettings rule;
  if (run_mode == GIMP_RUN_WITH_LAST_VALS) {
    settings = load_settings();
    rule = load_rule();
  } else {
    gint dpi = 0, scale = 0, min_region = 0;
    gdouble tolerance = 0.0;
    g_object_get(config, "dpi", &dpi, "scale", &scale, "tolerance", &tolerance, "min-region",
                 &min_region, nullptr);
    if (dpi < 1 || scale < 1)
      return calling_error(procedure, _("Procedure '%s': dpi and scale must be 1 or more."), name);
    if (!tolerance_settings_valid(tolerance, min_region))
      return calling_error(procedure,
                           _("Procedure '%s': the tolerance must be a number of 0 or more "
                             "and min-region 1 or more."),
                           name);
    settings.dpi = dpi;
    settings.scale = scale;
    rule.tolerance = tolerance;
    rule.min_region = min_region;
  }

  const PixelCount counted = count_with_rule(image, drawable, rule);
  GimpValueArray *values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  GIMP_VALUES_SET_DOUBLE(values, 1, area_in_units(settings.dpi, settings.scale, counted.pixels));
  GIMP_VALUES_SET_INT(values, 2, count_result(counted.pixels));
  GIMP_VALUES_SET_INT(values, 3, count_result(counted.regions));
  if (run_mode != GIMP_RUN_WITH_LAST_VALS) {
    save_settings(settings);
    save_rule(rule);
  }
  return values;
}
