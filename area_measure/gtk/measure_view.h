// SPDX-License-Identifier: GPL-3.0-or-later
// What metrivex's dialog does with its widgets in either GTK (GTK+ 2 in
// GIMP 2.10, GTK 3 in GIMP 3), both of which this file is built against:
// hand an entry's edits and "From image" to the model (measure_state.h) and
// put the texts it gives into the labels and the DPI entry. Each GIMP's
// measure_dialog.cc builds the widgets and fills in a MeasureView.
#pragma once

#include <gtk/gtk.h>

#include <array>

#include "area_measure/core/measure_state.h"

// The widgets the handlers write, and the state they show; one per dialog,
// living as long as it does.
struct MeasureView {
  RunState *state = nullptr;
  GtkWidget *readout = nullptr;          // the area, shown from its first text
  GtkWidget *regions_readout = nullptr;  // and the region count
  GtkWidget *dpi_entry = nullptr;        // the DPI entry "From image" fills in
  GtkWidget *dpi_note = nullptr;         // and the line saying what it did
};

// Puts a readout's texts into the labels; a label without one keeps its own.
void show_readout(MeasureView *view, const Readout &readout);

// Hands each edit of `editable`'s text to the model as one of `entry`, from
// now on (so not the text it holds).
void follow_edits(GtkWidget *editable, DialogEntry entry, MeasureView *view);

// The "From image" button, which puts the image's resolution into the
// view's DPI entry and says in its note what it did.
GtkWidget *new_from_image_button(MeasureView *view);

// One of the spin buttons of the rule, alike in both dialogs: the label
// beside it, its value, range, step and decimals (0 for whole numbers), the
// entry its edits are, and its tooltip; the texts translated.
struct RuleRow {
  const char *label;
  double value, lower, upper, step;
  guint digits;
  DialogEntry entry;
  const char *tooltip;
};

// Tolerance and Smallest region as `state` holds them, in the dialog's order.
std::array<RuleRow, 2> rule_rows(const RunState &state);
