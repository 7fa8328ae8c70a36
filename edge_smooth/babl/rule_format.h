// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's pixel rule for pixels in a babl format: the format a pass reads
// and writes and the row function for it. Shared by the GIMP 3 adapter and
// the GEGL operation, which take their pixels from GEGL buffers alike.
#pragma once

#include "babl_formats/babl_formats.h"
#include "edge_smooth/core/pixel_rule.h"

struct RuleFormat {
  PixelFormat work;  // read and written in work.format
  ChannelType type = ChannelType::kU8;
  SmoothRowFn smooth_row = nullptr;  // nullptr: the rule has no form for it
};

// The format's own channel type and layout (half read as float, see
// work_format_of) and its row function; smooth_row is nullptr for a format
// the rule has no form for.
RuleFormat rule_format_for(const Babl *format);
