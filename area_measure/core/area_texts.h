// SPDX-License-Identifier: GPL-3.0-or-later
// The blurb and the help of the procedure "area", the same in both GIMP
// adapters: marked for the catalogues here, translated where each adapter
// hands them to its host.
#pragma once

#include "intl/vex_intl.h"

inline constexpr const char *kAreaBlurb = N_("Counts area of scanned image.");
inline constexpr const char *kAreaHelp =
    N_("Counts the pixels of the foreground colour inside the selection and "
       "turns the count into an area on the ground from the scan resolution "
       "(dpi) and the map scale 1:scale: square millimetres up to 1:10, "
       "square metres up to 1:100000, square kilometres above. Returns the "
       "area truncated to an integer, or -1 when there is none (dpi 0, or an "
       "area beyond 32 bits); an interactive run shows it in a dialog and "
       "returns -1.");
