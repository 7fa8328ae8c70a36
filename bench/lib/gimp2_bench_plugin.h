// SPDX-License-Identifier: GPL-3.0-or-later
// What the GIMP 2.10 bench plug-ins share: the check of the drawable a call
// names, and the answer of a run procedure that returns its status alone.
#pragma once

#include <libgimp/gimp.h>

// Whether the call names a drawable that exists.
inline bool bench_drawable_named(gint32 id) {
  return gimp_item_is_valid(id) && gimp_item_is_drawable(id);
}

// Answers the call with `status` alone, in values that outlive it.
inline void bench_answer(GimpPDBStatusType status, gint *nreturn_vals, GimpParam **return_vals) {
  static GimpParam values[1];
  values[0].type = GIMP_PDB_STATUS;
  values[0].data.d_status = status;
  *nreturn_vals = 1;
  *return_vals = values;
}
