// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's measurement dialog in GIMP 3 (GTK 3): the resolution and scale
// for editing (with a button that takes the resolution from the image), the
// colour tolerance and the smallest region (an edit of either counts again
// from the keys the last count kept, RunState::map, without the host), the
// area and the number of separate regions it lies in as a live readout,
// Refresh to count again with the selection and foreground colour as they
// stand, and Close. Built from
// GIMP's own GimpDialog, so it takes the host's theme and placement; its
// handlers share the run's RunState, which they are given as user data.
#include "area_measure/gimp3/metrivex.h"

#include <climits>

#include <libgimp/gimpui.h>

#include "intl/vex_intl.h"

namespace {

constexpr int kResponseRefresh = 1;

// Shows the area for the current settings and count; with dpi or scale 0
// there is none, and the readout keeps what it showed.
void update_readout(RunState *state) {
  const std::optional<std::string> text = format_area_readout(state->settings, state->count);
  if (!text) return;
  gtk_label_set_text(GTK_LABEL(state->readout), text->c_str());
}

// The region count follows every count, whatever the settings.
void update_regions(RunState *state) {
  gtk_label_set_text(GTK_LABEL(state->regions_readout),
                     regions_readout_text(state->regions).c_str());
}

// Puts the image's resolution into the DPI entry, whose own handler then
// takes it into the settings and the readout (kept on Close, like a typed
// value). A resolution the entry cannot hold leaves the entry as it is;
// the note says why.
void on_from_image_clicked(GtkButton *, gpointer data) {
  auto *state = static_cast<RunState *>(data);
  const DpiFromImage dpi = dpi_of_image(state->image);
  if (const std::optional<std::string> text = dpi_entry_text(dpi))
    gtk_entry_set_text(GTK_ENTRY(state->dpi_entry), text->c_str());
  const std::string note = dpi_from_image_note(dpi);
  gtk_label_set_text(GTK_LABEL(state->dpi_note), note.c_str());
  gtk_widget_set_visible(state->dpi_note, !note.empty());
}

void entry_changed(GtkEditable *editable, std::int32_t *field, RunState *state) {
  *field = parse_entry_value(gtk_entry_get_text(GTK_ENTRY(editable)));
  update_readout(state);
}

// Counts from the host under the rule as it stands, keeping the keys.
void count_from_host(RunState *state) {
  take_count(*state, count_with_rule(state->image, state->drawable, state->rule, &state->map,
                                     &state->mapped));
}

// After an edit of the rule: the count again, from the keys when the last
// count could keep them.
void rule_changed(RunState *state) {
  if (!recount_from_map(*state)) count_from_host(state);
  update_regions(state);
  update_readout(state);
}

void on_tolerance_changed(GtkEditable *editable, gpointer data) {
  auto *state = static_cast<RunState *>(data);
  if (take_tolerance_entry(*state, gtk_entry_get_text(GTK_ENTRY(editable)))) rule_changed(state);
}

void on_min_region_changed(GtkEditable *editable, gpointer data) {
  auto *state = static_cast<RunState *>(data);
  if (take_min_region_entry(*state, gtk_entry_get_text(GTK_ENTRY(editable)))) rule_changed(state);
}

void on_dpi_changed(GtkEditable *editable, gpointer data) {
  auto *state = static_cast<RunState *>(data);
  entry_changed(editable, &state->settings.dpi, state);
}

void on_scale_changed(GtkEditable *editable, gpointer data) {
  auto *state = static_cast<RunState *>(data);
  entry_changed(editable, &state->settings.scale, state);
}

GtkWidget *new_grid(gboolean homogeneous) {
  GtkWidget *grid = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 5);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 5);
  gtk_grid_set_column_homogeneous(GTK_GRID(grid), homogeneous);
  return grid;
}

GtkWidget *new_label(const char *text) {
  GtkWidget *label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_widget_set_hexpand(label, TRUE);
  return label;
}

// One labelled entry of the options grid, bound to `value` through
// `on_changed`, which is connected only once the initial text is in.
GtkWidget *add_setting_row(GtkWidget *grid, int row, const char *label, std::int32_t value,
                           GCallback on_changed, RunState *state) {
  gtk_grid_attach(GTK_GRID(grid), new_label(label), 0, row, 1, 1);
  GtkWidget *entry = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(entry), 10);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 10);
  gtk_widget_set_size_request(entry, 100, -1);
  gtk_widget_set_hexpand(entry, TRUE);
  gchar text[32];
  g_snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  gtk_entry_set_text(GTK_ENTRY(entry), text);
  g_signal_connect(entry, "changed", on_changed, state);
  gtk_grid_attach(GTK_GRID(grid), entry, 1, row, 1, 1);
  return entry;
}

// One labelled spin button of the options grid (0 decimals for whole
// numbers), bound through `on_changed` to each edit of its text, which is
// connected only once the initial value is in.
GtkWidget *add_spin_row(GtkWidget *grid, int row, const char *label, double value, double lower,
                        double upper, double step, guint digits, GCallback on_changed,
                        RunState *state) {
  gtk_grid_attach(GTK_GRID(grid), new_label(label), 0, row, 1, 1);
  GtkAdjustment *adjustment = gtk_adjustment_new(value, lower, upper, step, step * 10, 0);
  GtkWidget *spin = gtk_spin_button_new(adjustment, step, digits);
  gtk_entry_set_max_length(GTK_ENTRY(spin), 10);
  gtk_entry_set_width_chars(GTK_ENTRY(spin), 10);
  gtk_widget_set_size_request(spin, 100, -1);
  gtk_widget_set_hexpand(spin, TRUE);
  g_signal_connect(spin, "changed", on_changed, state);
  gtk_grid_attach(GTK_GRID(grid), spin, 1, row, 1, 1);
  return spin;
}

}  // namespace

void run_measure_dialog(RunState *state) {
  // Without a display there is no dialog to show; gimp_ui_init would end
  // the process, and the host would report a crashed plug-in.
  if (!gtk_init_check(nullptr, nullptr)) {
    // Said on stderr, which GIMP passes on, so that a missing dialog has a
    // visible cause.
    const gchar *display = g_getenv("DISPLAY");
    g_printerr(_("metrivex: cannot open the display \"%s\"; the dialog is not shown\n"),
               display != nullptr ? display : "");
    return;
  }
  gimp_ui_init("metrivex");

  GtkWidget *dialog = gimp_dialog_new(
      "Metrivex", "metrivex", nullptr, static_cast<GtkDialogFlags>(0), nullptr, nullptr,
      _("Refresh"), kResponseRefresh, _("Close"), GTK_RESPONSE_CLOSE, nullptr);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_MOUSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kResponseRefresh);

  GtkWidget *content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  GtkWidget *frame = gtk_frame_new(_("Options"));
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_ETCHED_IN);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 10);
  gtk_box_pack_start(GTK_BOX(content), frame, TRUE, TRUE, 0);

  GtkWidget *options = new_grid(FALSE);
  gtk_container_add(GTK_CONTAINER(frame), options);
  GtkWidget *dpi_entry = add_setting_row(options, 0, _("DPI: "), state->settings.dpi,
                                         G_CALLBACK(on_dpi_changed), state);
  add_setting_row(options, 1, _("Scale: 1:"), state->settings.scale, G_CALLBACK(on_scale_changed),
                  state);

  // "From image" beside DPI, and under the rows the button's note, shown
  // only when it has one.
  state->dpi_entry = dpi_entry;
  GtkWidget *from_button = gtk_button_new_with_label(_("From image"));
  gtk_widget_set_tooltip_text(from_button, _("Set DPI to the resolution stored in the image "
                                             "(Image > Print Size)"));
  g_signal_connect(from_button, "clicked", G_CALLBACK(on_from_image_clicked), state);
  gtk_grid_attach(GTK_GRID(options), from_button, 2, 0, 1, 1);
  state->tolerance_entry =
      add_spin_row(options, 2, _("Tolerance: "), state->rule.tolerance, 0.0, kDialogToleranceMax,
                   0.1, 1, G_CALLBACK(on_tolerance_changed), state);
  gtk_widget_set_tooltip_text(state->tolerance_entry,
                              _("The largest CIEDE2000 colour difference to the "
                                "foreground colour that counts; 0 counts the exact "
                                "colour only"));
  state->min_region_entry =
      add_spin_row(options, 3, _("Smallest region: "), state->rule.min_region, 1.0, INT_MAX, 1.0, 0,
                   G_CALLBACK(on_min_region_changed), state);
  gtk_widget_set_tooltip_text(state->min_region_entry,
                              _("Regions of fewer pixels than this do not count"));
  state->dpi_note = new_label("");
  gtk_widget_set_no_show_all(state->dpi_note, TRUE);
  gtk_grid_attach(GTK_GRID(options), state->dpi_note, 0, 4, 3, 1);

  GtkWidget *readout_grid = new_grid(TRUE);
  gtk_box_pack_start(GTK_BOX(content), readout_grid, TRUE, TRUE, 0);
  gtk_grid_attach(GTK_GRID(readout_grid), new_label(_("Area: ")), 0, 0, 1, 1);
  state->readout = new_label("");
  gtk_grid_attach(GTK_GRID(readout_grid), state->readout, 1, 0, 2, 1);
  gtk_grid_attach(GTK_GRID(readout_grid), new_label(_("Regions: ")), 0, 1, 1, 1);
  state->regions_readout = new_label("");
  gtk_grid_attach(GTK_GRID(readout_grid), state->regions_readout, 1, 1, 2, 1);

  update_regions(state);
  update_readout(state);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(dpi_entry);

  // Refresh counts again and keeps the dialog open; Close, Escape and the
  // window's close button end it.
  while (gimp_dialog_run(GIMP_DIALOG(dialog)) == kResponseRefresh) {
    count_from_host(state);
    update_regions(state);
    update_readout(state);
  }
  gtk_widget_destroy(dialog);
  state->readout = nullptr;
  state->regions_readout = nullptr;
  state->dpi_entry = nullptr;
  state->dpi_note = nullptr;
  state->tolerance_entry = nullptr;
  state->min_region_entry = nullptr;
}
