// SPDX-License-Identifier: GPL-3.0-or-later
// What metrivex's dialog does with its widgets in either GTK
// (measure_view.h).
#include "area_measure/gtk/measure_view.h"

#include <climits>

#include "intl/vex_intl.h"

namespace {

// The key under which each entry keeps which of the dialog's entries it is.
constexpr char kEntryKey[] = "metrivex-entry";

// One handler serves each entry that follow_edits connects. The signal's data slot carries the
// view, so the handler reads which entry was edited from the widget itself.
void on_entry_changed(GtkEditable *editable, gpointer data) {
  auto *view = static_cast<MeasureView *>(data);
  const auto entry =
      static_cast<DialogEntry>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(editable), kEntryKey)));
  // The model parses the text and decides which readouts change, so half-typed input goes through
  // here too.
  show_readout(view,
               dialog_entry_edited(*view->state, entry, gtk_entry_get_text(GTK_ENTRY(editable))));
}

// A new DPI text goes through the entry's own handler, like a typed one.
void on_from_image_clicked(GtkButton *, gpointer data) {
  auto *view = static_cast<MeasureView *>(data);
  const FromImage from = dialog_from_image(*view->state);
  // When the text differs, "changed" runs on_entry_changed before this call returns, so the
  // settings and readouts are already up to date when the note is written. Without a text the
  // entry keeps what the user had.
  if (from.dpi_entry) gtk_entry_set_text(GTK_ENTRY(view->dpi_entry), from.dpi_entry->c_str());
  gtk_label_set_text(GTK_LABEL(view->dpi_note), from.note.c_str());
  // A hidden label takes no room in the layout, so an empty note leaves no blank line.
  if (from.note.empty())
    gtk_widget_hide(view->dpi_note);
  else
    gtk_widget_show(view->dpi_note);
}

}  // namespace

void show_readout(MeasureView *view, const Readout &readout) {
  if (readout.regions)
    gtk_label_set_text(GTK_LABEL(view->regions_readout), readout.regions->c_str());
  // The first area text makes the label appear; showing it again later changes nothing.
  if (readout.area) {
    gtk_label_set_text(GTK_LABEL(view->readout), readout.area->c_str());
    gtk_widget_show(view->readout);
  }
}

// The view is passed as a bare pointer, so it must outlive the widget's signals.
void follow_edits(GtkWidget *editable, DialogEntry entry, MeasureView *view) {
  // The enum travels as a number inside the pointer, so there is nothing to free. It is set before
  // the handler is connected because a missing key would read back as entry 0.
  g_object_set_data(G_OBJECT(editable), kEntryKey, GINT_TO_POINTER(static_cast<int>(entry)));
  g_signal_connect(editable, "changed", G_CALLBACK(on_entry_changed), view);
}

GtkWidget *new_from_image_button(MeasureView *view) {
  GtkWidget *button = gtk_button_new_with_label(_("From image"));
  gtk_widget_set_tooltip_text(button, _("Set DPI to the resolution stored in the image "
                                        "(Image > Print Size)"));
  g_signal_connect(button, "clicked", G_CALLBACK(on_from_image_clicked), view);
  return button;
}

std::array<RuleRow, 2> rule_rows(const RunState &state) {
  // The smallest region becomes a double because both rows share one type; a double holds each int
  // up to INT_MAX exactly.
  return {{{_("Tolerance: "), state.rule.tolerance, 0.0, kDialogToleranceMax, 0.1, 1,
            DialogEntry::kTolerance,
            _("The largest CIEDE2000 colour difference to the foreground colour that counts; 0 "
              "counts the exact colour only")},
           {_("Smallest region: "), static_cast<double>(state.rule.min_region), 1.0, INT_MAX, 1.0,
            0, DialogEntry::kMinRegion, _("Regions of fewer pixels than this do not count")}}};
}
