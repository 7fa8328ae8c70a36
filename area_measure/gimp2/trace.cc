// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's debug trace hook: takes printf-style lines and prints nothing.
// A debugging build can give it a body; the compiler checks every format
// passed to it either way.
#include "area_measure/gimp2/metrivex.h"

void area_trace(const char *, ...) {}
