// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's measurement dialog: the resolution and scale for editing (with
// a button that takes the resolution from the image), the colour tolerance
// and the smallest region, the area and the number of separate regions it
// lies in as a live readout, Refresh to count again and Close. What an event
// does and what the widgets then show is the model's (measure_state.h):
// this file builds the GTK+ 2 widgets, hands the model their events and
// shows its texts.
#include "area_measure/gimp2/metrivex.h"

#include <gtk/gtk.h>
#include <libgimp/gimp.h>

#include "area_measure/gtk/measure_view.h"
#include "intl/vex_intl.h"

namespace {

void on_refresh_clicked(GtkButton *, gpointer data) {
  auto *view = static_cast<MeasureView *>(data);
  show_readout(view, dialog_refresh(*view->state));
}

void on_close_clicked(GtkButton *, gpointer) { gtk_main_quit(); }

void on_dialog_destroy(GtkWidget *, gpointer) { gtk_main_quit(); }

GtkWidget *add_action_button(GtkWidget *dialog, const char *label, GCallback on_clicked,
                             gpointer data) {
  GtkWidget *button = gtk_button_new_with_label(label);
  gtk_widget_set_can_default(button, TRUE);
  g_signal_connect(button, "clicked", on_clicked, data);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_action_area(GTK_DIALOG(dialog))), button, TRUE, TRUE,
                     0);
  return button;
}

void attach(GtkWidget *table, GtkWidget *child, guint left, guint right, guint top, guint bottom) {
  const auto fill = static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL);
  gtk_table_attach(GTK_TABLE(table), child, left, right, top, bottom, fill, fill, 0, 0);
  gtk_widget_show(child);
}

GtkWidget *new_table(guint rows, guint columns, gboolean homogeneous) {
  GtkWidget *table = gtk_table_new(rows, columns, homogeneous);
  gtk_container_set_border_width(GTK_CONTAINER(table), 10);
  gtk_table_set_row_spacings(GTK_TABLE(table), 5);
  gtk_table_set_col_spacings(GTK_TABLE(table), 5);
  return table;
}

// One labelled entry of the options table, showing `value`, an edit of
// which is one of `edits`.
GtkWidget *add_setting_row(GtkWidget *table, guint row, const char *label, std::int32_t value,
                           DialogEntry edits, MeasureView *view) {
  attach(table, gtk_label_new(label), 0, 1, row, row + 1);
  GtkWidget *entry = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(entry), 10);
  gtk_widget_set_usize(entry, 100, 0);
  gchar text[32];
  g_snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  gtk_entry_set_text(GTK_ENTRY(entry), text);
  follow_edits(entry, edits, view);
  attach(table, entry, 1, 2, row, row + 1);
  return entry;
}

// One labelled spin button of the options table for `rule`.
GtkWidget *add_spin_row(GtkWidget *table, guint row, const RuleRow &rule, MeasureView *view) {
  attach(table, gtk_label_new(rule.label), 0, 1, row, row + 1);
  GtkObject *adjustment =
      gtk_adjustment_new(rule.value, rule.lower, rule.upper, rule.step, rule.step * 10, 0);
  GtkWidget *spin = gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), rule.step, rule.digits);
  gtk_entry_set_max_length(GTK_ENTRY(spin), 10);
  gtk_widget_set_usize(spin, 100, 0);
  gtk_widget_set_tooltip_text(spin, rule.tooltip);
  follow_edits(spin, rule.entry, view);
  attach(table, spin, 1, 2, row, row + 1);
  return spin;
}

}  // namespace

void run_measure_dialog(RunState *state) {
  // A writable argument vector of its own; GTK may keep pointers into it,
  // so it is never freed.
  gint argc = 1;
  gchar **argv = g_new0(gchar *, 2);
  argv[0] = g_strdup("area");
  // Without a display there is no dialog to show; gtk_init would end the
  // process, and the host would report a crashed plug-in.
  if (!gtk_init_check(&argc, &argv)) {
    // Said on stderr, which GIMP passes on, so that a missing dialog has a
    // visible cause.
    const gchar *display = g_getenv("DISPLAY");
    g_printerr(_("metrivex: cannot open the display \"%s\"; the dialog is not shown\n"),
               display != nullptr ? display : "");
    return;
  }
  gtk_rc_parse(gimp_gtkrc());
  MeasureView view;
  view.state = state;

  GtkWidget *dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), "Metrivex");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_MOUSE);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_destroy), nullptr);

  GtkWidget *refresh =
      add_action_button(dialog, _("Refresh"), G_CALLBACK(on_refresh_clicked), &view);
  gtk_widget_grab_default(refresh);
  gtk_widget_show(refresh);

  GtkWidget *close = add_action_button(dialog, _("Close"), G_CALLBACK(on_close_clicked), nullptr);
  gtk_widget_show(close);

  GtkWidget *content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  GtkWidget *frame = gtk_frame_new(_("Options"));
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_ETCHED_IN);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 10);
  gtk_box_pack_start(GTK_BOX(content), frame, TRUE, TRUE, 0);
  gtk_widget_show(frame);

  // DPI and Scale with their entries, the "From image" button beside DPI,
  // Tolerance and Smallest region, and under them the button's note, shown
  // only when it has one.
  GtkWidget *options = new_table(5, 3, FALSE);
  gtk_container_add(GTK_CONTAINER(frame), options);
  gtk_widget_show(options);
  view.dpi_entry =
      add_setting_row(options, 0, _("DPI: "), state->settings.dpi, DialogEntry::kDpi, &view);
  add_setting_row(options, 1, _("Scale: 1:"), state->settings.scale, DialogEntry::kScale, &view);
  attach(options, new_from_image_button(&view), 2, 3, 0, 1);
  guint row = 2;
  for (const RuleRow &rule : rule_rows(*state)) add_spin_row(options, row++, rule, &view);
  view.dpi_note = gtk_label_new("");
  gtk_table_attach(GTK_TABLE(options), view.dpi_note, 0, 3, 4, 5,
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL),
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL), 0, 0);

  GtkWidget *readout_table = new_table(2, 3, TRUE);
  gtk_box_pack_start(GTK_BOX(content), readout_table, TRUE, TRUE, 0);
  gtk_widget_show(readout_table);
  attach(readout_table, gtk_label_new(_("Area: ")), 0, 1, 0, 1);
  // Shown by the first update that has a text for it.
  view.readout = gtk_label_new("");
  gtk_table_attach(GTK_TABLE(readout_table), view.readout, 1, 3, 0, 1,
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL),
                   static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL), 0, 0);
  attach(readout_table, gtk_label_new(_("Regions: ")), 0, 1, 1, 2);
  view.regions_readout = gtk_label_new("");
  attach(readout_table, view.regions_readout, 1, 3, 1, 2);

  show_readout(&view, dialog_readout(*state));
  gtk_widget_show(dialog);
  gtk_main();
}
