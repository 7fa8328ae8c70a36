// SPDX-License-Identifier: GPL-3.0-or-later
// A test-only GIMP 3 plug-in that moves a drawable's exact pixels in and out
// of GIMP in raw files (raw_pixels.h), in the drawable's own format, so the
// tests can compare every bit at every precision:
//   plug-in-test-raw-save IMAGE (vector DRAWABLE) PATH   writes the pixels
//   plug-in-test-raw-load IMAGE (vector DRAWABLE) PATH   sets them from a
//     file of the drawable's size in any babl encoding, converted by babl
// Neither touches the undo history beyond the write itself.
#include <libgimp/gimp.h>

#include <string>

#include "tests/gimp3/raw_pixels.h"
#include "gimp3_plugin/gimp3_plugin.h"

namespace {

constexpr char kSave[] = "plug-in-test-raw-save";
constexpr char kLoad[] = "plug-in-test-raw-load";

GimpValueArray *fail(GimpProcedure *procedure, const std::string &why) {
  return gimp_procedure_new_return_values(
      procedure, GIMP_PDB_EXECUTION_ERROR,
      g_error_new_literal(g_quark_from_static_string("raw-pixels"), 0, why.c_str()));
}

GimpValueArray *run(GimpProcedure *procedure, GimpRunMode, GimpImage *, GimpDrawable **drawables,
                    GimpProcedureConfig *config, gpointer) {
  if (drawables == nullptr || drawables[0] == nullptr || drawables[1] != nullptr)
    return fail(procedure, "exactly one drawable");
  GimpDrawable *d = drawables[0];
  gchar *path = nullptr;
  g_object_get(config, "path", &path, nullptr);
  const std::string file = path ? path : "";
  g_free(path);
  const int w = gimp_drawable_get_width(d), h = gimp_drawable_get_height(d);
  const GeglRectangle all = {0, 0, w, h};
  const Babl *own = gimp_drawable_get_format(d);
  if (std::string(gimp_procedure_get_name(procedure)) == kSave) {
    raw::Image img;
    img.width = w;
    img.height = h;
    img.encoding = babl_format_get_encoding(own);
    img.bytes.resize(static_cast<std::size_t>(w) * h * babl_format_get_bytes_per_pixel(own));
    GeglBuffer *buf = gimp_drawable_get_buffer(d);
    gegl_buffer_get(buf, &all, 1.0, own, img.bytes.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buf);
    if (!raw::write(file.c_str(), img)) return fail(procedure, "cannot write " + file);
  } else {
    raw::Image img;
    if (!raw::read(file.c_str(), &img)) return fail(procedure, "cannot read " + file);
    const Babl *format = babl_format_with_space(img.encoding.c_str(), babl_format_get_space(own));
    if (img.width != w || img.height != h ||
        img.bytes.size() !=
            static_cast<std::size_t>(w) * h * babl_format_get_bytes_per_pixel(format))
      return fail(procedure, "size of " + file + " does not match the drawable");
    GeglBuffer *buf = gimp_drawable_get_buffer(d);
    gegl_buffer_set(buf, &all, 0, format, img.bytes.data(), GEGL_AUTO_ROWSTRIDE);
    g_object_unref(buf);
    gimp_drawable_update(d, 0, 0, w, h);
  }
  return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
}

}  // namespace

static GList *raw_pixels_query_procedures(GimpPlugIn *) {
  return g_list_append(g_list_append(nullptr, g_strdup(kSave)), g_strdup(kLoad));
}

static GimpProcedure *raw_pixels_create_procedure(GimpPlugIn *plug_in, const gchar *name) {
  GimpProcedure *p = gimp3_plugin_helper_procedure(
      plug_in, name, run, "*", "Test only: a drawable's exact pixels to or from a raw file",
      "Test only.", "2026");
  gimp_procedure_add_string_argument(p, "path", "Path", "The raw file", "", G_PARAM_READWRITE);
  return p;
}

GIMP3_PLUG_IN(raw_pixels_query_procedures, raw_pixels_create_procedure, gimp3_plugin_no_catalogues)
