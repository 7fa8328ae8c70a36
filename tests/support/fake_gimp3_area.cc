// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's own libgimp 3 stand-ins: foreground colour, parasites, the
// procedure's name and return values, its config and the dialog. See
// fake_gimp3_area.h.
#include "tests/support/fake_gimp3_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// A GObject with the two int properties the run function reads from its
// GimpProcedureConfig.
struct FakeAreaConfig {
  // The parent instance must stay the first member: GObject hands out a pointer to it, and the
  // accessors cast that pointer straight to this struct.
  GObject parent_instance;
  int dpi;
  int scale;
};
struct FakeAreaConfigClass {
  GObjectClass parent_class;
};

// Defines fake_area_config_get_type(), which registers the type on its first call and wires in the
// class_init and init functions defined further down under this name prefix.
G_DEFINE_TYPE(FakeAreaConfig, fake_area_config, G_TYPE_OBJECT)

// kAreaRuleProcedure's config: dpi, scale, tolerance and min-region.
struct FakeRuleConfig {
  GObject parent_instance;
  int dpi;
  int scale;
  double tolerance;
  int min_region;
};
struct FakeRuleConfigClass {
  GObjectClass parent_class;
};

G_DEFINE_TYPE(FakeRuleConfig, fake_rule_config, G_TYPE_OBJECT)

namespace {

// Property IDs start at 1 because GObject reserves 0.
enum { kPropDpi = 1, kPropScale };

// Only two properties are installed, so an ID other than kPropDpi means the scale.
void config_set(GObject *object, guint id, const GValue *value, GParamSpec *) {
  auto *c = reinterpret_cast<FakeAreaConfig *>(object);
  (id == kPropDpi ? c->dpi : c->scale) = g_value_get_int(value);
}

void config_get(GObject *object, guint id, GValue *value, GParamSpec *) {
  auto *c = reinterpret_cast<FakeAreaConfig *>(object);
  g_value_set_int(value, id == kPropDpi ? c->dpi : c->scale);
}

// dpi and scale as in the area config, then these.
enum { kRuleTolerance = kPropScale + 1, kRuleMinRegion };

// The IDs continue the shared numbering: dpi 1, scale 2, tolerance 3, min-region 4. Both classes
// can therefore install the first two with the same helper.
void rule_config_set(GObject *object, guint id, const GValue *value, GParamSpec *) {
  auto *c = reinterpret_cast<FakeRuleConfig *>(object);
  switch (id) {
    case kPropDpi:
      c->dpi = g_value_get_int(value);
      break;
    case kPropScale:
      c->scale = g_value_get_int(value);
      break;
    case kRuleTolerance:
      c->tolerance = g_value_get_double(value);
      break;
    // Reached for min-region only, the one installed ID without a case of its own; a fifth
    // property would need its own case here and in the getter.
    default:
      c->min_region = g_value_get_int(value);
      break;
  }
}

void rule_config_get(GObject *object, guint id, GValue *value, GParamSpec *) {
  auto *c = reinterpret_cast<FakeRuleConfig *>(object);
  switch (id) {
    case kPropDpi:
      g_value_set_int(value, c->dpi);
      break;
    case kPropScale:
      g_value_set_int(value, c->scale);
      break;
    case kRuleTolerance:
      g_value_set_double(value, c->tolerance);
      break;
    default:
      g_value_set_int(value, c->min_region);
      break;
  }
}

// The dpi and scale properties of both configs, from `lowest` up.
void install_dpi_and_scale(GObjectClass *object_class, gint lowest) {
  // The defaults given here, 300 and 10000, are only declared. GObject does not write them into an
  // instance unless a property is a construct one, so the init functions repeat them.
  g_object_class_install_property(
      object_class, kPropDpi,
      g_param_spec_int("dpi", "DPI", "", lowest, G_MAXINT, 300, G_PARAM_READWRITE));
  g_object_class_install_property(
      object_class, kPropScale,
      g_param_spec_int("scale", "Scale", "", lowest, G_MAXINT, 10000, G_PARAM_READWRITE));
}

// Created by the first set_foreground and then reused: later calls, including the one in reset,
// overwrite its colour in place.
GeglColor *foreground = nullptr;
// Holds one reference to each config handed to a test.
std::vector<GObject *> configs;
// Only the addresses of these two tokens matter. They serve as distinct GimpProcedure pointers to
// compare, and nothing may dereference them as real procedures.
int procedure_token = 0;
int rule_procedure_token = 0;

}  // namespace

static void fake_area_config_class_init(FakeAreaConfigClass *klass) {
  GObjectClass *object_class = G_OBJECT_CLASS(klass);
  // The accessors have to be in place before the properties are installed, since GObject refuses a
  // readable or writable property whose class lacks the matching accessor.
  object_class->set_property = config_set;
  object_class->get_property = config_get;
  // The ranges the procedure declares.
  install_dpi_and_scale(object_class, 0);
}

static void fake_area_config_init(FakeAreaConfig *c) {
  c->dpi = 300;
  c->scale = 10000;
}

static void fake_rule_config_class_init(FakeRuleConfigClass *klass) {
  GObjectClass *object_class = G_OBJECT_CLASS(klass);
  object_class->set_property = rule_config_set;
  object_class->get_property = rule_config_get;
  // Wider than the ranges the procedure declares, so that the run
  // function's own checks can be handed what GIMP would refuse.
  install_dpi_and_scale(object_class, G_MININT);
  g_object_class_install_property(object_class, kRuleTolerance,
                                  g_param_spec_double("tolerance", "Tolerance", "", -G_MAXDOUBLE,
                                                      G_MAXDOUBLE, 0, G_PARAM_READWRITE));
  g_object_class_install_property(object_class, kRuleMinRegion,
                                  g_param_spec_int("min-region", "Smallest region", "", G_MININT,
                                                   G_MAXINT, 1, G_PARAM_READWRITE));
}

// Runs before the properties passed to g_object_new are applied, so these values survive only
// where the caller names no other.
static void fake_rule_config_init(FakeRuleConfig *c) {
  c->dpi = 300;
  c->scale = 10000;
  c->tolerance = 0;
  c->min_region = 1;
}

namespace fake3area {

// Plays the user's part in the dialog. While it is empty, the dialog returns with the state
// untouched.
std::function<void(RunState *)> on_dialog;

void reset() {
  // Comes first because it initialises GEGL and makes this thread the host thread; the colour set
  // at the end needs GEGL running.
  fake3::reset();
  // Configs from before the reset may be destroyed here, so a test must not carry such a pointer
  // over.
  for (GObject *c : configs) g_object_unref(c);
  configs.clear();
  parasites().clear();
  resolutions().clear();
  on_dialog = nullptr;
  const double black[4] = {0, 0, 0, 1};
  set_foreground("R'G'B'A double", black);
}

// `pixel` must point to one whole pixel laid out as `format` says, for example four doubles for
// "R'G'B'A double".
void set_foreground(const char *format, const void *pixel) {
  if (foreground == nullptr) foreground = gegl_color_new(nullptr);
  gegl_color_set_pixel(foreground, babl_format(format), pixel);
}

std::map<std::string, Parasite> &parasites() {
  // Built on first use and returned by reference, so tests fill and inspect the same map that the
  // parasite calls work on.
  static std::map<std::string, Parasite> p;
  return p;
}

std::map<gint32, std::pair<double, double>> &resolutions() {
  static std::map<gint32, std::pair<double, double>> r;
  return r;
}

// Reads a run's status into *status, when it has one, and answers how many
// values it returned; -1, a test failure, when it returned none at all.
int status_of(GimpValueArray *values, GimpPDBStatusType *status) {
  if (values == nullptr) {
    ADD_FAILURE() << "the run function returned no values";
    return -1;
  }
  const int n = gimp_value_array_length(values);
  // With an empty array *status keeps the caller's initial value.
  if (n >= 1)
    *status = static_cast<GimpPDBStatusType>(g_value_get_enum(gimp_value_array_index(values, 0)));
  return n;
}

// A config the test holds until the next reset.
GimpProcedureConfig *kept(GObject *config) {
  // Takes over the caller's reference without adding one; reset gives it back.
  configs.push_back(config);
  // The cast changes the pointer type only. The object is not registered as a GimpProcedureConfig,
  // so it can be used through GObject properties but would fail a checked cast.
  return reinterpret_cast<GimpProcedureConfig *>(config);
}

// The message of a refusal, the string after the status; empty without one.
std::string error_of(GimpValueArray *values, int n) {
  // `n` counts the status too, so 1 means a status with no message.
  if (n < 2) return std::string();
  GValue *v = gimp_value_array_index(values, 1);
  // A string value may itself hold NULL, which must not reach the std::string constructor.
  const char *text = G_VALUE_HOLDS_STRING(v) ? g_value_get_string(v) : nullptr;
  return text != nullptr ? text : std::string();
}

GimpProcedure *procedure() { return reinterpret_cast<GimpProcedure *>(&procedure_token); }

GimpProcedure *rule_procedure() { return reinterpret_cast<GimpProcedure *>(&rule_procedure_token); }

GimpProcedureConfig *config(int dpi, int scale) {
  // Zero lies within the declared range, but a negative number does not, so GObject warns and the
  // value from init stays.
  GObject *c = static_cast<GObject *>(
      g_object_new(fake_area_config_get_type(), "dpi", dpi, "scale", scale, nullptr));
  return kept(c);
}

GimpProcedureConfig *rule_config(int dpi, int scale, double tolerance, int min_region) {
  GObject *c = static_cast<GObject *>(
      g_object_new(fake_rule_config_get_type(), "dpi", dpi, "scale", scale, nullptr));
  // g_object_new would clamp nothing, but a NaN is easier set on its own.
  reinterpret_cast<FakeRuleConfig *>(c)->tolerance = tolerance;
  // Written straight into the struct, past the property setter and its range check.
  reinterpret_cast<FakeRuleConfig *>(c)->min_region = min_region;
  return kept(c);
}

// Consumes `values`. A success such as {status, 12.5, 40, 2} gives area 12.5, 40 pixels and 2
// regions; a refusal such as {status, "message"} has two values and fills `error` instead.
RuleResult take_rule(GimpValueArray *values) {
  RuleResult r;
  const int n = status_of(values, &r.status);
  if (n < 0) return r;
  // The length is tested first, so the later indexes are read only when they exist, and the types
  // before the getters that require them.
  if (n == 4 && G_VALUE_HOLDS_DOUBLE(gimp_value_array_index(values, 1)) &&
      G_VALUE_HOLDS_INT(gimp_value_array_index(values, 2)) &&
      G_VALUE_HOLDS_INT(gimp_value_array_index(values, 3))) {
    r.has_results = true;
    r.area = g_value_get_double(gimp_value_array_index(values, 1));
    r.pixels = g_value_get_int(gimp_value_array_index(values, 2));
    r.regions = g_value_get_int(gimp_value_array_index(values, 3));
  } else {
    r.error = error_of(values, n);
  }
  // Safe to release now, as the numbers and the message have been copied into the result.
  gimp_value_array_unref(values);
  return r;
}

Result take(GimpValueArray *values) {
  Result r;
  const int n = status_of(values, &r.status);
  if (n < 0) return r;
  // Here the type of the second value decides: an int is the area, a string the message of a
  // refusal.
  if (n >= 2 && G_VALUE_HOLDS_INT(gimp_value_array_index(values, 1))) {
    r.has_area = true;
    r.area = g_value_get_int(gimp_value_array_index(values, 1));
  } else {
    r.error = error_of(values, n);
  }
  gimp_value_array_unref(values);
  return r;
}

}  // namespace fake3area

using fake3::record;

// ---- the procedure --------------------------------------------------------------

const gchar *gimp_procedure_get_name(GimpProcedure *procedure) {
  record("gimp_procedure_get_name");
  if (procedure == fake3area::rule_procedure()) return kAreaRuleProcedure;
  // An unknown procedure fails the test but does not stop it, and still gets the name below.
  EXPECT_EQ(procedure, fake3area::procedure());
  return "area";
}

// As libgimp builds them: the status, then on success a slot for every
// declared return value (the area, -1 until set), on an error with a GError
// its message; the GError is taken over.
GimpValueArray *gimp_procedure_new_return_values(GimpProcedure *procedure, GimpPDBStatusType status,
                                                 GError *error) {
  // Recorded while `error` is still alive; its message is copied into the log.
  record("gimp_procedure_new_return_values", 0, {static_cast<long long>(status)}, 0.0,
         error ? error->message : "");
  // The 2 only reserves room; the array grows to four values for a successful rule run.
  GimpValueArray *values = gimp_value_array_new(2);
  GValue v = G_VALUE_INIT;
  g_value_init(&v, GIMP_TYPE_PDB_STATUS_TYPE);
  g_value_set_enum(&v, status);
  gimp_value_array_append(values, &v);
  // Appending copies the value, so `v` is cleared each time; g_value_init accepts only an unset
  // GValue.
  g_value_unset(&v);
  if (status == GIMP_PDB_SUCCESS && procedure == fake3area::rule_procedure()) {
    // The area, the pixels and the regions, at their declared defaults.
    g_value_init(&v, G_TYPE_DOUBLE);
    g_value_set_double(&v, 0.0);
    gimp_value_array_append(values, &v);
    g_value_unset(&v);
    for (int k = 0; k < 2; ++k) {
      g_value_init(&v, G_TYPE_INT);
      g_value_set_int(&v, -1);
      gimp_value_array_append(values, &v);
      g_value_unset(&v);
    }
  } else if (status == GIMP_PDB_SUCCESS) {
    g_value_init(&v, G_TYPE_INT);
    // A run that succeeds without storing its area is read back by take() as has_area with an area
    // of -1.
    g_value_set_int(&v, -1);
    gimp_value_array_append(values, &v);
    // A failure without a GError adds nothing after the status, which error_of turns into an empty
    // message.
    g_value_unset(&v);
  } else if (error != nullptr) {
    g_value_init(&v, G_TYPE_STRING);
    g_value_set_string(&v, error->message);
    gimp_value_array_append(values, &v);
    g_value_unset(&v);
  }
  // Freed last, after the log and the array have their copies; the caller must not touch it again.
  if (error != nullptr) g_error_free(error);
  return values;
}

GQuark gimp_plug_in_error_quark(void) {
  return g_quark_from_static_string("gimp-plug-in-error-quark");
}

gint32 gimp_image_get_id(GimpImage *image) {
  record("gimp_image_get_id");
  const fake3::Image *i = fake3::image_of(image);
  return i ? i->id : -1;
}

gboolean gimp_image_get_resolution(GimpImage *image, gdouble *xresolution, gdouble *yresolution) {
  const fake3::Image *i = fake3::image_of(image);
  record("gimp_image_get_resolution", i ? i->id : -1);
  // Without an image the iterator is end() as well, so both cases meet in one test: only an image
  // given a resolution by the test counts as known.
  const auto it = i ? fake3area::resolutions().find(i->id) : fake3area::resolutions().end();
  const bool known = it != fake3area::resolutions().end();
  *xresolution = known ? it->second.first : 0.0;
  *yresolution = known ? it->second.second : 0.0;
  // On FALSE both outputs have still been written, as 0.0.
  return known;
}

// ---- context and parasites -----------------------------------------------------

GeglColor *gimp_context_get_foreground(void) {
  record("gimp_context_get_foreground");
  // The caller owns the duplicate and must unref it; changing it leaves the stored foreground
  // alone.
  return gegl_color_duplicate(foreground);
}

GimpParasite *gimp_get_parasite(const gchar *name) {
  record("gimp_get_parasite", 0, {}, 0.0, name);
  auto it = fake3area::parasites().find(name);
  if (it == fake3area::parasites().end()) return nullptr;
  // The new parasite carries its own copy of the bytes and belongs to the caller. Empty data is
  // passed as a null pointer with size 0.
  return gimp_parasite_new(name, it->second.flags, static_cast<guint32>(it->second.data.size()),
                           it->second.data.empty() ? nullptr : it->second.data.data());
}

gboolean gimp_attach_parasite(const GimpParasite *parasite) {
  record("gimp_attach_parasite", 0, {}, 0.0, gimp_parasite_get_name(parasite));
  guint32 size = 0;
  const auto *data = static_cast<const std::uint8_t *>(gimp_parasite_get_data(parasite, &size));
  // Indexing creates the entry or finds the old one, so attaching the same name twice replaces
  // flags and data.
  fake3area::Parasite &p = fake3area::parasites()[gimp_parasite_get_name(parasite)];
  p.flags = gimp_parasite_get_flags(parasite);
  p.data.assign(data, data + size);
  return TRUE;
}

// ---- the dialog -------------------------------------------------------------------

void run_measure_dialog(RunState *state) {
  // Logged before the handler runs, so the call shows the settings the dialog opened with, not
  // those the test changes in it.
  record("run_measure_dialog", 0,
         {state->settings.dpi, state->settings.scale, state->rule.min_region},
         state->rule.tolerance);
  if (fake3area::on_dialog) fake3area::on_dialog(state);
}
