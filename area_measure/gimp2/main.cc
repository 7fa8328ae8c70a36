// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's program entry: hands the host's protocol arguments to libgimp
// with the query and run procedures. Kept apart so tests can link the run
// code without a main().
#include "area_measure/gimp2/metrivex.h"

#include <libgimp/gimp.h>

const GimpPlugInInfo PLUG_IN_INFO = {
    nullptr,     // init
    nullptr,     // quit
    area_query,  // query
    area_run,    // run
};

MAIN()
