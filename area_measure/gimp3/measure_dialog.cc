// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's measurement dialog in GIMP 3 (GTK 3): the resolution and scale
// for editing (with a button that takes the resolution from the image), the
// colour tolerance and the smallest region, the area and the number of
// separate regions it lies in as a live readout, Refresh to count again
// with the selection and foreground colour as they stand, and Close. Built
// from GIMP's own GimpDialog, so it takes the host's theme and placement.
// What an event does and what the widgets then show is the model's
// (measure_state.h): this file builds the GTK 3 widgets, hands the model
// their events and shows its texts.
#include "area_measure/gimp3/metrivex.h"

#include <libgimp/gimpui.h>

#include "area_measure/gtk/measure_view.h"
#include "intl/vex_intl.h"

namespace {

constexpr int kResponseRefresh = 1;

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

// One labelled entry of the options grid, showing `value`, an edit of
// which is one of `edits`.
GtkWidget *add_setting_row(GtkWidget *grid, int row, const char *label, std::int32_t value,
                           DialogEntry edits, MeasureView *view) {
  gtk_grid_attach(GTK_GRID(grid), new_label(label), 0, row, 1, 1);
  GtkWidget *entry = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(entry), 10);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 10);
  gtk_widget_set_size_request(entry, 100, -1);
  gtk_widget_set_hexpand(entry, TRUE);
  gchar text[32];
  g_snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  gtk_entry_set_text(GTK_ENTRY(entry), text);
  follow_edits(entry, edits, view);
  gtk_grid_attach(GTK_GRID(grid), entry, 1, row, 1, 1);
  return entry;
}

// One labelled spin button of the options grid for `rule`.
GtkWidget *add_spin_row(GtkWidget *grid, int row, const RuleRow &rule, MeasureView *view) {
  gtk_grid_attach(GTK_GRID(grid), new_label(rule.label), 0, row, 1, 1);
  GtkAdjustment *adjustment =
      gtk_adjustment_new(rule.value, rule.lower, rule.upper, rule.step, rule.step * 10, 0);
  GtkWidget *spin = gtk_spin_button_new(adjustment, rule.step, rule.digits);
  gtk_entry_set_max_length(GTK_ENTRY(spin), 10);
  gtk_entry_set_width_chars(GTK_ENTRY(spin), 10);
  gtk_widget_set_size_request(spin, 100, -1);
  gtk_widget_set_hexpand(spin, TRUE);
  gtk_widget_set_tooltip_text(spin, rule.tooltip);
  follow_edits(spin, rule.entry, view);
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
  MeasureView view;
  view.state = state;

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
  view.dpi_entry =
      add_setting_row(options, 0, _("DPI: "), state->settings.dpi, DialogEntry::kDpi, &view);
  add_setting_row(options, 1, _("Scale: 1:"), state->settings.scale, DialogEntry::kScale, &view);

  // "From image" beside DPI, and under the rows the button's note, shown
  // only when it has one.
  gtk_grid_attach(GTK_GRID(options), new_from_image_button(&view), 2, 0, 1, 1);
  int row = 2;
  for (const RuleRow &rule : rule_rows(*state)) add_spin_row(options, row++, rule, &view);
  view.dpi_note = new_label("");
  gtk_widget_set_no_show_all(view.dpi_note, TRUE);
  gtk_grid_attach(GTK_GRID(options), view.dpi_note, 0, 4, 3, 1);

  GtkWidget *readout_grid = new_grid(TRUE);
  gtk_box_pack_start(GTK_BOX(content), readout_grid, TRUE, TRUE, 0);
  gtk_grid_attach(GTK_GRID(readout_grid), new_label(_("Area: ")), 0, 0, 1, 1);
  view.readout = new_label("");
  gtk_grid_attach(GTK_GRID(readout_grid), view.readout, 1, 0, 2, 1);
  gtk_grid_attach(GTK_GRID(readout_grid), new_label(_("Regions: ")), 0, 1, 1, 1);
  view.regions_readout = new_label("");
  gtk_grid_attach(GTK_GRID(readout_grid), view.regions_readout, 1, 1, 2, 1);

  show_readout(&view, dialog_readout(*state));
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(view.dpi_entry);

  // Refresh counts again and keeps the dialog open; Close, Escape and the
  // window's close button end it.
  while (gimp_dialog_run(GIMP_DIALOG(dialog)) == kResponseRefresh)
    show_readout(&view, dialog_refresh(*state));
  gtk_widget_destroy(dialog);
}
