/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The one text domain of both plug-ins and the GEGL operation, and the
 * macros that mark and translate their user-facing strings. C and C++
 * alike (the operation's registration is C). Host-free: gettext is the C
 * library's, so the cores use it too.
 *
 * The compiled catalogues sit beside each program, as GIMP 3 expects of a
 * plug-in: plug-ins/NAME/locale/LANG/LC_MESSAGES/metrivex-blenvex.mo, and
 * vex-blenvex-locale/LANG/... beside the operation's module. */
#ifndef VEX_INTL_H
#define VEX_INTL_H

#include <libintl.h>

#define VEX_TEXT_DOMAIN "metrivex-blenvex"

/* The folder of catalogues beside a plug-in program, and beside the GEGL
 * module (named after it: GEGL's module folders are shared). */
#define VEX_PLUGIN_CATALOG_DIR "locale"
#define VEX_GEGL_CATALOG_DIR "vex-blenvex-locale"

/* _() translates now; N_() only marks a string for the template, for
 * tables and for texts the host translates itself (GIMP 2.10's menu
 * paths and procedure texts). */
#ifndef _
#define _(text) dgettext(VEX_TEXT_DOMAIN, text)
#endif
#ifndef N_
#define N_(text) (text)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Binds VEX_TEXT_DOMAIN to the catalogue folder FOLDER below the folder
 * holding FILE (a program or module), with UTF-8 texts, and returns that
 * catalogue folder (newly allocated, g_free it), or NULL when FILE has no
 * folder. */
char *vex_bind_catalogs_beside(const char *file, const char *folder);

/* The same for the running program (its resolved file, /proc/self/exe),
 * with the plug-ins' folder VEX_PLUGIN_CATALOG_DIR: GIMP 2.10's plug-ins,
 * which register the folder with GIMP and translate their dialogs there. */
char *vex_bind_program_catalogs(void);

#ifdef __cplusplus
}
#endif

#endif
