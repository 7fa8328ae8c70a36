// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's program entry: hands the host's protocol arguments unchanged to
// gimp_main with the query and run procedures.
#include <libgimp/gimp.h>

#include "edge_smooth/gimp2/blenvex.h"

const GimpPlugInInfo PLUG_IN_INFO = {
    nullptr,        // init
    nullptr,        // quit
    blenvex_query,  // query
    blenvex_run,    // run
};

MAIN()
