/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Binding the project's text domain to the catalogues beside a program or
 * module: see vex_intl.h. */
#include "intl/vex_intl.h"

#include <glib.h>

char *vex_bind_catalogs_beside(const char *file, const char *folder) {
  char *dir;
  char *catalogs;

  if (file == NULL || !g_path_is_absolute(file)) return NULL;
  dir = g_path_get_dirname(file);
  catalogs = g_build_filename(dir, folder, NULL);
  g_free(dir);
  bindtextdomain(VEX_TEXT_DOMAIN, catalogs);
  bind_textdomain_codeset(VEX_TEXT_DOMAIN, "UTF-8");
  return catalogs;
}

char *vex_bind_program_catalogs(void) {
  char *program = g_file_read_link("/proc/self/exe", NULL);
  char *catalogs = vex_bind_catalogs_beside(program, VEX_PLUGIN_CATALOG_DIR);

  g_free(program);
  return catalogs;
}
