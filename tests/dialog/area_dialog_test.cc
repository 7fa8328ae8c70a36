// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's measurement dialog, built in this process with the real GTK+ 2
// on a virtual screen. The two questions the dialog asks the host through
// the run state, the count under the tolerance rule (the pixels, the
// regions and the per-pixel keys it keeps for the dialog) and the image's
// resolution, are stand-ins the test sets; the libgimp call the dialog
// makes itself, gimp_gtkrc, comes from the libgimp stand-ins. Each test runs the dialog's own main
// loop and acts on it from timeout callbacks inside that loop, one step per callback, through the
// calls a user's edits end in (entry text insert and delete, button clicks, window destroy).
#include "area_measure/gimp2/metrivex.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/fake_gimp.h"
#include "tests/support/fake_gimp_area.h"

// ---- stand-in pixel count --------------------------------------------------

namespace {

struct CountStandIn {
  std::int64_t answer = 0;
  std::int64_t regions = 0;
  int calls = 0;
  int calls_keeping_keys = 0;  // with a map to fill
  ToleranceSettings rule;      // the rule of the last call
  // The keys the count gives the dialog; with `fits` false it says they did
  // not fit in memory.
  DifferenceMap keys;
  bool fits = true;
};

CountStandIn counter;

PixelCount count_in_host(const ToleranceSettings &rule, DifferenceMap *map, bool *mapped) {
  ++counter.calls;
  counter.rule = rule;
  if (map != nullptr) {
    ++counter.calls_keeping_keys;
    *map = counter.fits ? counter.keys : DifferenceMap();
    if (mapped != nullptr) *mapped = counter.fits;
  }
  PixelCount c;
  c.pixels = counter.answer;
  c.regions = counter.regions;
  return c;
}

// The image's resolution as the stand-in host has it; unset, GIMP has none
// to give.
struct ResolutionStandIn {
  bool known = false;
  double across = 0, down = 0;
  int asked = 0;
};

ResolutionStandIn resolution;

DpiFromImage image_dpi() {
  ++resolution.asked;
  return resolution.known ? dpi_from_resolution(resolution.across, resolution.down)
                          : dpi_from_resolution(NAN, NAN);
}

// ---- the dialog's widgets ---------------------------------------------------

struct Widgets {
  GtkWidget *window = nullptr;
  GtkWidget *refresh = nullptr, *close = nullptr;
  GtkWidget *frame = nullptr, *options = nullptr;
  GtkWidget *dpi_entry = nullptr, *scale_entry = nullptr;
  GtkWidget *tolerance_entry = nullptr, *min_region_entry = nullptr;
  GtkWidget *from_image = nullptr, *note = nullptr;
  GtkWidget *readout_table = nullptr, *readout = nullptr, *regions = nullptr;
};

std::vector<GtkWidget *> children(GtkWidget *container) {
  std::vector<GtkWidget *> out;
  GList *list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList *l = list; l != nullptr; l = l->next) out.push_back(GTK_WIDGET(l->data));
  g_list_free(list);
  return out;
}

// The child of a table attached at exactly these columns and rows.
GtkWidget *cell(GtkWidget *table, guint left, guint right, guint top, guint bottom) {
  for (GtkWidget *child : children(table)) {
    guint l, r, t, b;
    gtk_container_child_get(GTK_CONTAINER(table), child, "left-attach", &l, "right-attach", &r,
                            "top-attach", &t, "bottom-attach", &b, nullptr);
    if (l == left && r == right && t == top && b == bottom) return child;
  }
  return nullptr;
}

// The dialog's windows that are showing (those of earlier tests are hidden).
std::vector<GtkWidget *> showing_dialogs() {
  std::vector<GtkWidget *> out;
  GList *list = gtk_window_list_toplevels();
  for (GList *l = list; l != nullptr; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
        g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), "Metrivex") == 0)
      out.push_back(GTK_WIDGET(l->data));
  g_list_free(list);
  return out;
}

// The widgets of the one dialog showing; fields stay null where the tree is
// not as built.
Widgets find_widgets() {
  Widgets w;
  const std::vector<GtkWidget *> dialogs = showing_dialogs();
  if (dialogs.size() != 1) {
    ADD_FAILURE() << dialogs.size() << " dialogs showing";
    return w;
  }
  w.window = dialogs[0];
  std::vector<GtkWidget *> buttons = children(gtk_dialog_get_action_area(GTK_DIALOG(w.window)));
  if (buttons.size() == 2) {
    w.refresh = buttons[0];
    w.close = buttons[1];
  }
  for (GtkWidget *child : children(gtk_dialog_get_content_area(GTK_DIALOG(w.window)))) {
    if (GTK_IS_FRAME(child)) w.frame = child;
    if (GTK_IS_TABLE(child)) w.readout_table = child;
  }
  if (w.frame != nullptr) w.options = gtk_bin_get_child(GTK_BIN(w.frame));
  if (w.options != nullptr && GTK_IS_TABLE(w.options)) {
    w.dpi_entry = cell(w.options, 1, 2, 0, 1);
    w.scale_entry = cell(w.options, 1, 2, 1, 2);
    w.tolerance_entry = cell(w.options, 1, 2, 2, 3);
    w.min_region_entry = cell(w.options, 1, 2, 3, 4);
    w.from_image = cell(w.options, 2, 3, 0, 1);
    w.note = cell(w.options, 0, 3, 4, 5);
  }
  if (w.readout_table != nullptr) {
    w.readout = cell(w.readout_table, 1, 3, 0, 1);
    w.regions = cell(w.readout_table, 1, 3, 1, 2);
  }
  return w;
}

std::string label_text(GtkWidget *label) {
  return label != nullptr && GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label)) : "<none>";
}

std::string entry_text(GtkWidget *entry) {
  return entry != nullptr && GTK_IS_ENTRY(entry) ? gtk_entry_get_text(GTK_ENTRY(entry)) : "<none>";
}

// `child` is packed into `box` from the start, expanding and filling
// without padding, and showing.
void expect_packed_to_fill(GtkWidget *box, GtkWidget *child) {
  gboolean expand, fill;
  guint padding;
  GtkPackType pack;
  gtk_box_query_child_packing(GTK_BOX(box), child, &expand, &fill, &padding, &pack);
  EXPECT_TRUE(expand);
  EXPECT_TRUE(fill);
  EXPECT_EQ(padding, 0u);
  EXPECT_EQ(pack, GTK_PACK_START);
  EXPECT_TRUE(gtk_widget_get_visible(child));
}

// What a user's typing ends in: text inserted at the cursor (the end here).
void type_into(GtkWidget *entry, const char *text) {
  gint position = gtk_entry_get_text_length(GTK_ENTRY(entry));
  gtk_editable_insert_text(GTK_EDITABLE(entry), text, -1, &position);
}

void type_chars(GtkWidget *entry, const char *text) {
  for (const char *p = text; *p != '\0'; ++p) {
    const char one[2] = {*p, '\0'};
    type_into(entry, one);
  }
}

void clear(GtkWidget *entry) { gtk_editable_delete_text(GTK_EDITABLE(entry), 0, -1); }

// ---- driving the main loop -------------------------------------------------

using Step = std::function<void(const Widgets &)>;

struct Script {
  std::vector<Step> steps;
  std::size_t next = 0;
  bool timed_out = false;
};

gboolean run_step(gpointer data) {
  auto *script = static_cast<Script *>(data);
  if (script->next >= script->steps.size()) return FALSE;
  script->steps[script->next++](find_widgets());
  return script->next < script->steps.size();
}

gboolean give_up(gpointer data) {
  static_cast<Script *>(data)->timed_out = true;
  gtk_main_quit();
  return FALSE;
}

// Runs the dialog on `state`, with the steps one after another from its main
// loop. The last step must end the loop; if the loop is still running a few
// seconds after, it is ended and the test fails.
void run_dialog(RunState &state, std::vector<Step> steps) {
  Script script;
  script.steps = std::move(steps);
  const guint stepper = g_timeout_add(30, run_step, &script);
  const guint watchdog = g_timeout_add(10000, give_up, &script);
  run_measure_dialog(&state);
  if (script.next < script.steps.size()) g_source_remove(stepper);
  if (!script.timed_out) g_source_remove(watchdog);
  EXPECT_FALSE(script.timed_out) << "the dialog's main loop did not end";
  EXPECT_EQ(script.next, script.steps.size()) << "the loop ended before the last step";
}

const Step kClickClose = [](const Widgets &w) {
  ASSERT_NE(w.close, nullptr);
  gtk_button_clicked(GTK_BUTTON(w.close));
};

// ---- fixture ----------------------------------------------------------------

// Warnings and criticals from GLib, GObject, GDK and GTK+ (a handler run on a
// widget that does not exist yet, a bad cast) are recorded and fail the test.
std::vector<std::string> toolkit_complaints;

void record_complaint(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer) {
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_ERROR))
    toolkit_complaints.push_back(std::string(domain ? domain : "") + ": " + message);
}

std::string write_gtkrc() {
  // A style the dialog can only have from the host's resource file. The
  // plain and sanitized builds run side by side: each keeps a file of its own.
  const std::string path = ::testing::TempDir() + "metrivex_dialog_test_gtkrc." +
                           std::to_string(static_cast<long>(getpid()));
  FILE *f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return path;
  std::fputs(
      "style \"metrivex-test\" { xthickness = 7 }\n"
      "widget \"*\" style \"metrivex-test\"\n",
      f);
  std::fclose(f);
  return path;
}

class MeasureDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    fake::state().gtkrc = write_gtkrc();
    counter = CountStandIn();
    resolution = ResolutionStandIn();
    toolkit_complaints.clear();
    g_log_set_default_handler(record_complaint, nullptr);
    state = RunState();
    state.count_in_host = count_in_host;
    state.image_dpi = image_dpi;
    state.count = 1000000;
    state.regions = 3;
  }
  void TearDown() override {
    std::remove(fake::state().gtkrc.c_str());
    for (const std::string &c : toolkit_complaints) ADD_FAILURE() << c;
    // Dialogs ended by Close are left as they are, like the plug-in does;
    // hide them so the next test's dialog is the only one showing.
    for (GtkWidget *dialog : showing_dialogs()) gtk_widget_hide(dialog);
  }

  RunState state;
};

TEST_F(MeasureDialog, WidgetTreeAndSettings) {
  run_dialog(
      state,
      {[&](const Widgets &w) {
         ASSERT_NE(w.window, nullptr);
         EXPECT_TRUE(GTK_IS_DIALOG(w.window));
         EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w.window)), "Metrivex");
         GtkWindowPosition position;
         g_object_get(w.window, "window-position", &position, nullptr);
         EXPECT_EQ(position, GTK_WIN_POS_MOUSE);
         EXPECT_TRUE(gtk_widget_get_visible(w.window));
         // Parsed from the host's resource file before the
         // widgets were made.
         EXPECT_EQ(gtk_widget_get_style(w.window)->xthickness, 7);

         // Action area: Refresh (the default), then Close.
         ASSERT_NE(w.refresh, nullptr);
         ASSERT_NE(w.close, nullptr);
         EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(w.refresh)), "Refresh");
         EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(w.close)), "Close");
         EXPECT_TRUE(gtk_widget_get_can_default(w.refresh));
         EXPECT_TRUE(gtk_widget_has_default(w.refresh));
         EXPECT_TRUE(gtk_widget_get_can_default(w.close));
         EXPECT_FALSE(gtk_widget_has_default(w.close));
         GtkWidget *action = gtk_dialog_get_action_area(GTK_DIALOG(w.window));
         for (GtkWidget *b : {w.refresh, w.close}) expect_packed_to_fill(action, b);

         // Content: the options frame, then the readout table.
         GtkWidget *content = gtk_dialog_get_content_area(GTK_DIALOG(w.window));
         std::vector<GtkWidget *> packed;
         for (GtkWidget *c : children(content))
           if (c == w.frame || c == w.readout_table) packed.push_back(c);
         ASSERT_EQ(packed.size(), 2u);
         EXPECT_EQ(packed[0], w.frame);
         EXPECT_EQ(packed[1], w.readout_table);
         for (GtkWidget *c : packed) {
           expect_packed_to_fill(content, c);
           EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(c)), 10u);
         }
         EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(w.frame)), "Options");
         EXPECT_EQ(gtk_frame_get_shadow_type(GTK_FRAME(w.frame)), GTK_SHADOW_ETCHED_IN);

         struct TableCase {
           GtkWidget *table;
           guint rows, columns;
           gboolean homogeneous;
         };
         ASSERT_NE(w.options, nullptr);
         ASSERT_TRUE(GTK_IS_TABLE(w.options));
         for (const TableCase &t :
              {TableCase{w.options, 5, 3, FALSE}, TableCase{w.readout_table, 2, 3, TRUE}}) {
           guint rows, columns, row_spacing, column_spacing;
           gboolean homogeneous;
           g_object_get(t.table, "n-rows", &rows, "n-columns", &columns, "homogeneous",
                        &homogeneous, "row-spacing", &row_spacing, "column-spacing",
                        &column_spacing, nullptr);
           EXPECT_EQ(rows, t.rows);
           EXPECT_EQ(columns, t.columns);
           EXPECT_EQ(homogeneous, t.homogeneous);
           EXPECT_EQ(row_spacing, 5u);
           EXPECT_EQ(column_spacing, 5u);
           EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(t.table)), 10u);
           EXPECT_TRUE(gtk_widget_get_visible(t.table));
         }

         // Every cell: where it sits, what it is, how it is attached.
         struct CellCase {
           GtkWidget *table;
           guint left, right, top, bottom;
           const char *label;    // null: an entry
           bool button = false;  // a button with that label
         };
         const CellCase cells[] = {
             {w.options, 0, 1, 0, 1, "DPI: "},
             {w.options, 1, 2, 0, 1, nullptr},
             {w.options, 2, 3, 0, 1, "From image", true},
             {w.options, 0, 1, 1, 2, "Scale: 1:"},
             {w.options, 1, 2, 1, 2, nullptr},
             {w.options, 0, 1, 2, 3, "Tolerance: "},
             {w.options, 1, 2, 2, 3, nullptr},
             {w.options, 0, 1, 3, 4, "Smallest region: "},
             {w.options, 1, 2, 3, 4, nullptr},
             {w.readout_table, 0, 1, 0, 1, "Area: "},
             {w.readout_table, 0, 1, 1, 2, "Regions: "},
         };
         // Those, the button's note and the two readouts.
         EXPECT_EQ(children(w.options).size(), 10u);
         EXPECT_EQ(children(w.readout_table).size(), 4u);
         for (const CellCase &c : cells) {
           SCOPED_TRACE("cell " + std::to_string(c.left) + "-" + std::to_string(c.right) + " x " +
                        std::to_string(c.top) + "-" + std::to_string(c.bottom));
           GtkWidget *child = cell(c.table, c.left, c.right, c.top, c.bottom);
           ASSERT_NE(child, nullptr);
           if (c.button) {
             ASSERT_TRUE(GTK_IS_BUTTON(child));
             EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(child)), c.label);
           } else if (c.label != nullptr) {
             ASSERT_TRUE(GTK_IS_LABEL(child));
             EXPECT_EQ(label_text(child), c.label);
           } else {
             ASSERT_TRUE(GTK_IS_ENTRY(child));
             EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(child)), 10);
             gint width, height;
             g_object_get(child, "width-request", &width, "height-request", &height, nullptr);
             EXPECT_EQ(width, 100);
             EXPECT_EQ(height, 0);
           }
           EXPECT_TRUE(gtk_widget_get_visible(child));
         }
         EXPECT_EQ(cell(w.readout_table, 1, 3, 0, 1), w.readout);
         // The button says what it does; its note shows only
         // once it has something to say.
         ASSERT_NE(w.from_image, nullptr);
         gchar *tip = gtk_widget_get_tooltip_text(w.from_image);
         EXPECT_STREQ(tip,
                      "Set DPI to the resolution stored in the image "
                      "(Image > Print Size)");
         g_free(tip);
         ASSERT_NE(w.note, nullptr);
         EXPECT_EQ(label_text(w.note), "");
         EXPECT_FALSE(gtk_widget_get_visible(w.note));
         const auto both = static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL);
         for (GtkWidget *table : {w.options, w.readout_table})
           for (GtkWidget *child : children(table)) {
             GtkAttachOptions x, y;
             guint xpad, ypad;
             gtk_container_child_get(GTK_CONTAINER(table), child, "x-options", &x, "y-options", &y,
                                     "x-padding", &xpad, "y-padding", &ypad, nullptr);
             EXPECT_EQ(x, both);
             EXPECT_EQ(y, both);
             EXPECT_EQ(xpad, 0u);
             EXPECT_EQ(ypad, 0u);
           }

         // Initial texts, the readout for the defaults and
         // 1,000,000 pixels, no count taken by the dialog itself.
         EXPECT_EQ(entry_text(w.dpi_entry), "300");
         EXPECT_EQ(entry_text(w.scale_entry), "10000");
         // The rule's two fields: spin buttons of one decimal
         // from 0 to 100, and of whole pixels from 1.
         ASSERT_TRUE(GTK_IS_SPIN_BUTTON(w.tolerance_entry));
         ASSERT_TRUE(GTK_IS_SPIN_BUTTON(w.min_region_entry));
         EXPECT_EQ(entry_text(w.tolerance_entry), "0.0");
         EXPECT_EQ(entry_text(w.min_region_entry), "1");
         EXPECT_EQ(gtk_spin_button_get_digits(GTK_SPIN_BUTTON(w.tolerance_entry)), 1u);
         EXPECT_EQ(gtk_spin_button_get_digits(GTK_SPIN_BUTTON(w.min_region_entry)), 0u);
         double lower = -1, upper = -1;
         gtk_spin_button_get_range(GTK_SPIN_BUTTON(w.tolerance_entry), &lower, &upper);
         EXPECT_EQ(lower, 0.0);
         EXPECT_EQ(upper, 100.0);
         gtk_spin_button_get_range(GTK_SPIN_BUTTON(w.min_region_entry), &lower, &upper);
         EXPECT_EQ(lower, 1.0);
         EXPECT_EQ(upper, 2147483647.0);
         EXPECT_EQ(label_text(w.readout), "716844.444 m^2");
         EXPECT_TRUE(gtk_widget_get_visible(w.readout));
         EXPECT_EQ(label_text(w.regions), "3");
         EXPECT_TRUE(gtk_widget_get_visible(w.regions));
         EXPECT_EQ(counter.calls, 0);
       },
       kClickClose});
  // Until a button is pressed, the only host call the dialog makes is for
  // the resource file.
  EXPECT_EQ(fake::call_names(), std::vector<std::string>{"gimp_gtkrc"});
}

TEST_F(MeasureDialog, InitialTextsComeFromTheSettings) {
  state.settings = AreaSettings{-600, 2147483647};
  run_dialog(state, {[&](const Widgets &w) {
                       EXPECT_EQ(entry_text(w.dpi_entry), "-600");
                       EXPECT_EQ(entry_text(w.scale_entry), "2147483647");
                       // The initial texts ran no handler: the fields are as given.
                       EXPECT_EQ(state.settings.dpi, -600);
                       EXPECT_EQ(state.settings.scale, 2147483647);
                     },
                     kClickClose});
}

TEST_F(MeasureDialog, ScaleTypedToOneShowsSquareMillimetresAtOnce) {
  run_dialog(state, {[&](const Widgets &w) {
                       clear(w.scale_entry);
                       // An empty scale is 0: no area, the readout stays.
                       EXPECT_EQ(state.settings.scale, 0);
                       EXPECT_EQ(label_text(w.readout), "716844.444 m^2");
                       type_into(w.scale_entry, "1");
                       EXPECT_EQ(state.settings.scale, 1);
                       EXPECT_EQ(label_text(w.readout), "7168.444 mm^2");
                       EXPECT_EQ(counter.calls, 0);  // no Refresh needed
                     },
                     kClickClose});
  EXPECT_EQ(state.settings.dpi, 300);
  EXPECT_EQ(state.settings.scale, 1);
}

TEST_F(MeasureDialog, ClearedDpiKeepsTheReadoutAndLeavesZero) {
  run_dialog(state, {[&](const Widgets &w) {
                       clear(w.dpi_entry);
                       EXPECT_EQ(entry_text(w.dpi_entry), "");
                       EXPECT_EQ(state.settings.dpi, 0);
                       EXPECT_EQ(label_text(w.readout), "716844.444 m^2");
                       EXPECT_TRUE(gtk_widget_get_visible(w.readout));
                     },
                     // Editing the scale meanwhile still shows nothing new.
                     [&](const Widgets &w) {
                       type_into(w.scale_entry, "0");
                       EXPECT_EQ(state.settings.scale, 100000);
                       EXPECT_EQ(label_text(w.readout), "716844.444 m^2");
                     },
                     kClickClose});
  EXPECT_EQ(state.settings.dpi, 0);  // what the run procedure then saves
}

TEST_F(MeasureDialog, DigitsThenLettersKeepTheDigits) {
  run_dialog(state, {[&](const Widgets &w) {
                       clear(w.dpi_entry);
                       type_chars(w.dpi_entry, "12");
                       EXPECT_EQ(state.settings.dpi, 12);
                       type_chars(w.dpi_entry, "ab");
                       EXPECT_EQ(entry_text(w.dpi_entry), "12ab");
                       EXPECT_EQ(state.settings.dpi, 12);
                       // 6.4516 / 144 cm^2 a pixel, 10^4 m^2 a cm^2.
                       EXPECT_EQ(label_text(w.readout), "448027777.778 m^2");
                     },
                     kClickClose});
  EXPECT_EQ(state.settings.dpi, 12);
}

TEST_F(MeasureDialog, EntriesHoldTenCharacters) {
  run_dialog(state, {[&](const Widgets &w) {
                       clear(w.scale_entry);
                       type_chars(w.scale_entry, "99999999999");  // eleven
                       EXPECT_EQ(entry_text(w.scale_entry), "9999999999");
                       // More than the field holds: held at its limit.
                       EXPECT_EQ(state.settings.scale, 2147483647);
                       gtk_entry_set_text(GTK_ENTRY(w.dpi_entry), "123456789012345");
                       EXPECT_EQ(entry_text(w.dpi_entry), "1234567890");
                       EXPECT_EQ(state.settings.dpi, 1234567890);
                     },
                     kClickClose});
}

TEST_F(MeasureDialog, RefreshCountsAgain) {
  run_dialog(state, {[&](const Widgets &w) {
                       // The host's colour or selection changed meanwhile:
                       // a stray pixel of the colour makes a region more.
                       counter.answer = 2000000;
                       counter.regions = 4;
                       gtk_button_clicked(GTK_BUTTON(w.refresh));
                       EXPECT_EQ(counter.calls, 1);
                       // One pass gives both, and keeps the keys.
                       EXPECT_EQ(counter.calls_keeping_keys, 1);
                       EXPECT_EQ(state.count, 2000000);
                       EXPECT_EQ(state.regions, 4);
                       EXPECT_EQ(label_text(w.readout), "1433688.889 m^2");
                       EXPECT_EQ(label_text(w.regions), "4");
                     },
                     [&](const Widgets &w) {
                       counter.answer = 0;
                       counter.regions = 0;
                       gtk_button_clicked(GTK_BUTTON(w.refresh));
                       EXPECT_EQ(counter.calls, 2);
                       EXPECT_EQ(label_text(w.readout), "0.000 m^2");
                       EXPECT_EQ(label_text(w.regions), "0");
                     },
                     kClickClose});
}

TEST_F(MeasureDialog, NoAreaAtFirstLeavesTheReadoutHiddenUntilThereIsOne) {
  state.settings.dpi = 0;  // saved after the user typed 0 last time
  run_dialog(state, {[&](const Widgets &w) {
                       EXPECT_EQ(label_text(w.readout), "");
                       EXPECT_FALSE(gtk_widget_get_visible(w.readout));
                       // The region count needs no dpi or scale.
                       EXPECT_EQ(label_text(w.regions), "3");
                       counter.regions = 12;
                       gtk_button_clicked(GTK_BUTTON(w.refresh));
                       EXPECT_EQ(counter.calls, 1);
                       EXPECT_FALSE(gtk_widget_get_visible(w.readout));
                       EXPECT_EQ(label_text(w.regions), "12");
                       counter.answer = 1000000;
                       gtk_button_clicked(GTK_BUTTON(w.refresh));
                       type_into(w.dpi_entry, "300");  // "0300"
                       EXPECT_EQ(state.settings.dpi, 300);
                       EXPECT_EQ(label_text(w.readout), "716844.444 m^2");
                       EXPECT_TRUE(gtk_widget_get_visible(w.readout));
                     },
                     kClickClose});
}

// ---- the tolerance and the smallest region -------------------------------------
//
// The keys the stand-in count hands the dialog: a 6x3 picture of keys, one
// letter a pixel, 16 pixels in all:
//   'e' exactly the colour (kKeyExact), '1' at difference 1.0, '5' at 5.0,
//   'x' farther than any tolerance, '.' not selected.
// By construction: at tolerance 0 the e's count (3 pixels, 2 regions: the
// pair at the top left, the one at the right); at 1.0 the 1's join them
// (7 pixels: e e 1 1 in the top row and the 1 under them one region, the
// right e and its 1 another); at 5.0 the 5's too (11 pixels, 2 regions:
// the left group has 9 and the right 2). With smallest region 3 at 5.0 the
// right group of 2 drops: 9 pixels, 1 region.
DifferenceMap keys_from(const std::vector<std::string> &rows) {
  DifferenceMap map;
  difference_map_start(map, static_cast<std::int32_t>(rows[0].size()),
                       static_cast<std::int32_t>(rows.size()));
  std::size_t i = 0;
  for (const std::string &row : rows)
    for (char c : row)
      map.keys[i++] = c == 'e'   ? kKeyExact
                      : c == '1' ? difference_key(1.0)
                      : c == '5' ? difference_key(5.0)
                      : c == 'x' ? kKeyFar
                                 : kKeyNone;
  return map;
}

const std::vector<std::string> kKeyPicture = {
    "ee11xe",
    "x15x.1",
    "555xxx",
};

// 1,000,000 pixels at 300 dpi and 1:10000 are 716844.444 m^2: a pixel is
// 0.716844444 m^2, so n pixels are n times that.
std::string readout_of(std::int64_t pixels) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f m^2", pixels * (2.54 * 2.54 / 90000.0) * 10000.0);
  return text;
}

TEST_F(MeasureDialog, ToleranceAndSmallestRegionRecountFromTheKeys) {
  counter.keys = keys_from(kKeyPicture);
  state.count = 3;
  state.regions = 2;
  state.map = counter.keys;
  state.mapped = true;
  run_dialog(state, {[&](const Widgets &w) {
                       EXPECT_EQ(label_text(w.readout), readout_of(3));
                       EXPECT_EQ(label_text(w.regions), "2");
                       // Each edit gives the new count at once, from the keys.
                       const struct {
                         GtkWidget *entry;
                         const char *text;
                         std::int64_t pixels, regions;
                       } edits[] = {
                           {w.tolerance_entry, "1", 7, 2},   {w.tolerance_entry, "5", 11, 2},
                           {w.tolerance_entry, "4.9", 7, 2}, {w.tolerance_entry, "5,0", 11, 2},
                           {w.min_region_entry, "3", 9, 1},  {w.min_region_entry, "10", 0, 0},
                           {w.min_region_entry, "9", 9, 1},  {w.tolerance_entry, "0", 0, 0},
                           {w.min_region_entry, "1", 3, 2},
                       };
                       for (const auto &e : edits) {
                         SCOPED_TRACE(e.text);
                         clear(e.entry);
                         type_into(e.entry, e.text);
                         EXPECT_EQ(state.count, e.pixels);
                         EXPECT_EQ(state.regions, e.regions);
                         EXPECT_EQ(label_text(w.readout), readout_of(e.pixels));
                         EXPECT_EQ(label_text(w.regions), std::to_string(e.regions));
                       }
                       EXPECT_EQ(counter.calls, 0);  // the host was not asked
                       clear(w.tolerance_entry);
                       type_into(w.tolerance_entry, "2.5");
                       clear(w.min_region_entry);
                       type_into(w.min_region_entry, "4");
                     },
                     kClickClose});
  // What the run procedure then keeps.
  EXPECT_EQ(state.rule.tolerance, 2.5);
  EXPECT_EQ(state.rule.min_region, 4);
}

TEST_F(MeasureDialog, RuleFieldsStartFromTheKeptValuesAndRefreshCountsUnderThem) {
  state.rule = ToleranceSettings{12.5, 20};
  counter.keys = keys_from(kKeyPicture);
  run_dialog(state, {[&](const Widgets &w) {
                       EXPECT_EQ(entry_text(w.tolerance_entry), "12.5");
                       EXPECT_EQ(entry_text(w.min_region_entry), "20");
                       EXPECT_EQ(state.rule.tolerance, 12.5);  // no handler ran
                       EXPECT_EQ(state.rule.min_region, 20);
                       counter.answer = 5;
                       counter.regions = 1;
                       gtk_button_clicked(GTK_BUTTON(w.refresh));
                       EXPECT_EQ(counter.calls, 1);
                       EXPECT_EQ(counter.rule.tolerance, 12.5);
                       EXPECT_EQ(counter.rule.min_region, 20);
                       EXPECT_EQ(label_text(w.readout), readout_of(5));
                       // The keys Refresh kept serve the next edit: at 5.0
                       // and 20 pixels nothing is left.
                       clear(w.tolerance_entry);
                       type_into(w.tolerance_entry, "5");
                       EXPECT_EQ(counter.calls, 1);
                       EXPECT_EQ(label_text(w.readout), readout_of(0));
                       EXPECT_EQ(label_text(w.regions), "0");
                     },
                     kClickClose});
}

TEST_F(MeasureDialog, WithoutKeysAnEditCountsFromTheHost) {
  counter.fits = false;
  run_dialog(state, {[&](const Widgets &w) {
                       counter.answer = 2000000;
                       counter.regions = 8;
                       clear(w.tolerance_entry);
                       type_into(w.tolerance_entry, "3.5");
                       EXPECT_EQ(counter.calls, 1);
                       EXPECT_EQ(counter.rule.tolerance, 3.5);
                       EXPECT_EQ(label_text(w.readout), "1433688.889 m^2");
                       EXPECT_EQ(label_text(w.regions), "8");
                       clear(w.min_region_entry);
                       type_into(w.min_region_entry, "7");
                       EXPECT_EQ(counter.calls, 2);
                       EXPECT_EQ(counter.rule.min_region, 7);
                       // Text that leaves the value as it was counts nothing.
                       type_into(w.min_region_entry, "px");
                       EXPECT_EQ(counter.calls, 2);
                     },
                     kClickClose});
}

TEST_F(MeasureDialog, RuleFieldsHoldTheirRanges) {
  counter.keys = keys_from(kKeyPicture);
  state.map = counter.keys;
  state.mapped = true;
  run_dialog(state, {[&](const Widgets &w) {
                       // Typed a character at a time into the entry; the value it
                       // leaves in its field of the rule, the other field as it was.
                       const struct {
                         GtkWidget *entry;
                         const char *text;
                         double value;
                       } cases[] = {
                           {w.tolerance_entry, "250", 100.0}, {w.tolerance_entry, "-4", 0.0},
                           {w.tolerance_entry, "2.25", 2.3},  {w.tolerance_entry, "abc", 0.0},
                           {w.min_region_entry, "0", 1},      {w.min_region_entry, "12px", 12},
                           {w.min_region_entry, "-3", 1},
                       };
                       for (const auto &c : cases) {
                         SCOPED_TRACE(c.text);
                         const ToleranceSettings before = state.rule;
                         clear(c.entry);
                         type_chars(c.entry, c.text);
                         if (c.entry == w.tolerance_entry) {
                           EXPECT_DOUBLE_EQ(state.rule.tolerance, c.value);
                           EXPECT_EQ(state.rule.min_region, before.min_region);
                         } else {
                           EXPECT_EQ(state.rule.min_region, c.value);
                           EXPECT_EQ(state.rule.tolerance, before.tolerance);
                         }
                       }
                     },
                     kClickClose});
}

// "From image": the image's resolution into the DPI entry, as if typed.
// 1,000,000 pixels at 1:10000 are 10^10 x (2.54 / dpi)^2 m^2: 600 dpi gives
// 6.4516e10 / 360000, 96 dpi 6.4516e10 / 9216.
struct FromImageCase {
  const char *what;
  bool known;  // the host has the image
  double across, down;
  const char *entry;  // the DPI entry afterwards
  std::int32_t dpi;   // the setting afterwards
  const char *readout;
  const char *note;  // empty: hidden
};

const FromImageCase kFromImageCases[] = {
    {"whole", true, 600, 600, "600", 600, "179211.111 m^2", ""},
    {"a PNG's 300 (11811 pixels per metre)", true, 299.9994, 299.9994, "300", 300, "716844.444 m^2",
     ""},
    {"fractional: rounded, and said", true, 96.3, 96.3, "96", 96, "7000434.028 m^2",
     "Image: 96.3 dpi, rounded to 96"},
    {"not square: left alone, and said", true, 300, 600, "150", 150, "2867377.778 m^2",
     "Image: 300 dpi across, 600 down; pixels not square, DPI unchanged"},
    {"too low for a whole dpi", true, 0.2, 0.2, "150", 150, "2867377.778 m^2",
     "Image: 0.2 dpi, no whole DPI; DPI unchanged"},
    {"the host has no such image", false, 0, 0, "150", 150, "2867377.778 m^2",
     "Image resolution unusable; DPI unchanged"},
};

TEST_F(MeasureDialog, FromImageSetsTheDpiEntry) {
  for (const FromImageCase &c : kFromImageCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    state.settings.dpi = 150;  // 4 x the area at 300 dpi: 2867377.778 m^2
    resolution = {c.known, c.across, c.down, 0};
    run_dialog(state, {[&](const Widgets &w) {
                         ASSERT_NE(w.from_image, nullptr);
                         EXPECT_EQ(label_text(w.readout), "2867377.778 m^2");
                         gtk_button_clicked(GTK_BUTTON(w.from_image));
                         EXPECT_EQ(entry_text(w.dpi_entry), c.entry);
                         EXPECT_EQ(state.settings.dpi, c.dpi);
                         EXPECT_EQ(label_text(w.readout), c.readout);
                         EXPECT_EQ(label_text(w.note), c.note);
                         EXPECT_EQ(gtk_widget_get_visible(w.note), *c.note != '\0');
                         // It asks the host once, and counts nothing.
                         EXPECT_EQ(resolution.asked, 1);
                         EXPECT_EQ(counter.calls, 0);
                         // The scale stays.
                         EXPECT_EQ(state.settings.scale, 10000);
                       },
                       kClickClose});
    // What the run procedure then saves: the entry's value, as if typed.
    EXPECT_EQ(state.settings.dpi, c.dpi);
    TearDown();
  }
}

TEST_F(MeasureDialog, FromImageNoteGoesWhenTheNextResolutionIsWhole) {
  resolution = {true, 96.3, 96.3, 0};
  run_dialog(state, {[&](const Widgets &w) {
                       gtk_button_clicked(GTK_BUTTON(w.from_image));
                       EXPECT_TRUE(gtk_widget_get_visible(w.note));
                       // The user sets 600 dpi in Image > Print Size meanwhile.
                       resolution.across = resolution.down = 600;
                       gtk_button_clicked(GTK_BUTTON(w.from_image));
                       EXPECT_EQ(entry_text(w.dpi_entry), "600");
                       EXPECT_EQ(label_text(w.note), "");
                       EXPECT_FALSE(gtk_widget_get_visible(w.note));
                       // Typing afterwards works as before.
                       clear(w.dpi_entry);
                       type_into(w.dpi_entry, "300");
                       EXPECT_EQ(state.settings.dpi, 300);
                       EXPECT_EQ(label_text(w.readout), "716844.444 m^2");
                     },
                     kClickClose});
}

TEST_F(MeasureDialog, DestroyEndsTheLoopLikeClose) {
  run_dialog(state, {[&](const Widgets &w) {
               clear(w.scale_entry);
               type_into(w.scale_entry, "250000");
               ASSERT_NE(w.window, nullptr);
               gtk_widget_destroy(w.window);
             }});
  EXPECT_EQ(state.settings.scale, 250000);
}

// Registered a second time to run without a display (see area.cmake): an
// interactive run started where there is no screen must come back, not end
// the process.
TEST(MeasureDialogWithoutDisplay, ReturnsAtOnceChangingNothing) {
  const char *display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') GTEST_SKIP() << "a display is set";
  fake::reset();
  RunState state;
  state.settings = AreaSettings{450, 5};
  state.count = 1000000;
  run_measure_dialog(&state);
  EXPECT_EQ(state.settings.dpi, 450);
  EXPECT_EQ(state.settings.scale, 5);
  EXPECT_EQ(counter.calls, 0);
}

}  // namespace
