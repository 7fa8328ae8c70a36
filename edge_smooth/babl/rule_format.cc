// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's pixel rule for pixels in a babl format (rule_format.h).
#include "edge_smooth/babl/rule_format.h"

RuleFormat rule_format_for(const Babl *format) {
  RuleFormat r;
  r.work = work_format_of(format);
  if (r.work.palette) return RuleFormat();
  switch (r.work.type) {
    case SampleType::kU8:
      r.type = ChannelType::kU8;
      break;
    case SampleType::kU16:
      r.type = ChannelType::kU16;
      break;
    case SampleType::kU32:
      r.type = ChannelType::kU32;
      break;
    case SampleType::kFloat:
      r.type = ChannelType::kFloat;
      break;
    case SampleType::kDouble:
      r.type = ChannelType::kDouble;
      break;
    case SampleType::kHalf:  // never: worked on as float
    case SampleType::kNone:
      return RuleFormat();
  }
  if (r.work.bytes != r.work.channels * channel_bytes(r.type)) return RuleFormat();
  r.smooth_row = select_smooth_row_for(r.type, r.work.channels, r.work.has_alpha);
  if (r.smooth_row == nullptr) return RuleFormat();
  return r;
}
