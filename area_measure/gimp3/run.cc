// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's run function in GIMP 3: checks what it was handed, counts, then
// by run mode opens the dialog or returns the area as an integer; and the
// settings of the last successful run, kept in a persistent global parasite.
//
// GIMP 3 keeps "last values" of its own, but only from interactive runs: a
// last-values run after a script's call would get the script's values from
// before. The parasite is written by every successful run that has values
// to keep (interactive on close, non-interactive with its arguments), so a
// last-values run always uses the latest, also after GIMP was restarted.
#include "area_measure/gimp3/metrivex.h"

#include <cmath>
#include <cstdarg>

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

// A drawable is an item; the plain cast skips GType's instance check,
// which the host-seam tests' stand-ins have no type system for.
GimpItem *as_item(GimpDrawable *drawable) { return reinterpret_cast<GimpItem *>(drawable); }

std::int32_t current_area(const RunState &state) {
  return area_result(area_in_units(state.settings.dpi, state.settings.scale, state.count));
}

}  // namespace

DpiFromImage dpi_of_image(GimpImage *image) {
  gdouble across = 0.0, down = 0.0;
  if (!gimp_image_get_resolution(image, &across, &down)) across = down = NAN;
  return dpi_from_resolution(across, down);
}

AreaSettings load_settings(void) {
  AreaSettings settings;
  GimpParasite *parasite = gimp_get_parasite(kSettingsParasite);
  if (parasite == nullptr) return settings;
  guint32 size = 0;
  const auto *data = static_cast<const std::uint8_t *>(gimp_parasite_get_data(parasite, &size));
  // Anything but a record of this version (another program's parasite of
  // the same name, a damaged profile) leaves the defaults.
  if (data != nullptr && size == kRecordBytes && get32(data) == kRecordVersion) {
    settings.dpi = static_cast<std::int32_t>(get32(data + 4));
    settings.scale = static_cast<std::int32_t>(get32(data + 8));
  }
  gimp_parasite_free(parasite);
  return settings;
}

void save_settings(const AreaSettings &settings) {
  std::uint8_t record[kRecordBytes];
  put32(record, kRecordVersion);
  put32(record + 4, static_cast<std::uint32_t>(settings.dpi));
  put32(record + 8, static_cast<std::uint32_t>(settings.scale));
  GimpParasite *parasite =
      gimp_parasite_new(kSettingsParasite, GIMP_PARASITE_PERSISTENT, kRecordBytes, record);
  gimp_attach_parasite(parasite);
  gimp_parasite_free(parasite);
}

GimpValueArray *area_run(GimpProcedure *procedure, GimpRunMode run_mode,
                         GimpImage *image, GimpDrawable **drawables,
                         GimpProcedureConfig *config, gpointer) {
  const char *name = gimp_procedure_get_name(procedure);
  int n_drawables = 0;
  while (drawables != nullptr && drawables[n_drawables] != nullptr) ++n_drawables;
  if (n_drawables != 1)
    return calling_error(procedure,
                         _("Procedure '%s' measures one drawable at a time; it was given %d."),
                         name, n_drawables);
  GimpDrawable *drawable = drawables[0];

  // The selection of another image says nothing about this drawable.
  GimpImage *owner = gimp_item_get_image(as_item(drawable));
  if (image == nullptr || owner == nullptr || gimp_image_get_id(owner) != gimp_image_get_id(image))
    return calling_error(procedure, _("Procedure '%s': the drawable is not one of the image's."),
                         name);

  // Grey, indexed, channels and masks have no three colour channels to compare.
  const Babl *format = gimp_drawable_get_format(drawable);
  const int components = babl_format_get_n_components(format);
  const int colour_channels = components - (babl_format_has_alpha(format) ? 1 : 0);
  if (babl_format_is_palette(format) || colour_channels != 3) {
    gchar *item_name = gimp_item_get_name(as_item(drawable));
    GimpValueArray *refusal = calling_error(
        procedure, _("Procedure '%s' counts colours of RGB and RGBA layers only; '%s' is %s."),
        name, item_name,
        babl_format_is_palette(format) ? _("indexed")
        : colour_channels == 1         ? _("a grey layer or a channel")
                                       : _("not RGB"));
    g_free(item_name);
    return refusal;
  }

  RunState state;
  state.image = image;
  state.drawable = drawable;
  // Only the dialog shows the region count: scripts skip the labelling.
  state.count = count_matching_pixels(
      image, drawable, true, run_mode == GIMP_RUN_INTERACTIVE ? &state.regions : nullptr);

  GimpValueArray *values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  std::int32_t area = -1;
  switch (run_mode) {
    case GIMP_RUN_INTERACTIVE:
      state.settings = load_settings();
      run_measure_dialog(&state);
      save_settings(state.settings);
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
