// SPDX-License-Identifier: GPL-3.0-or-later
// blenvex's pixel rule for pixels in a babl format (rule_format.h).
#include "edge_smooth/babl/rule_format.h"

#include <algorithm>
#include <iterator>

// Maps a babl format to its working format, channel type and row function; every refusal returns a
// default RuleFormat, so a caller need only test smooth_row for nullptr.
RuleFormat rule_format_for(const Babl *format) {
  RuleFormat r;
  r.work = work_format_of(format);
  if (r.work.palette) return RuleFormat();
  const struct {
    SampleType sample;
    ChannelType type;
  } kTypes[] = {{SampleType::kU8, ChannelType::kU8},
                {SampleType::kU16, ChannelType::kU16},
                {SampleType::kU32, ChannelType::kU32},
                {SampleType::kFloat, ChannelType::kFloat},
                {SampleType::kDouble, ChannelType::kDouble}};
  const auto *known = std::find_if(std::begin(kTypes), std::end(kTypes),
                                   [&](const auto &t) { return t.sample == r.work.type; });
  if (known == std::end(kTypes)) return RuleFormat();  // half is worked on as float
  r.type = known->type;
  // Only tightly packed pixels pass: four kU16 channels must take exactly 8 bytes, so padding is
  // refused.
  if (r.work.bytes != r.work.channels * channel_bytes(r.type)) return RuleFormat();
  r.smooth_row = select_smooth_row_for(r.type, r.work.channels, r.work.has_alpha);
  // r.work and r.type are already set, so a fresh object drops them.
  if (r.smooth_row == nullptr) return RuleFormat();
  return r;
}
