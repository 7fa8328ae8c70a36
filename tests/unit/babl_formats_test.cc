// SPDX-License-Identifier: GPL-3.0-or-later
// The description of babl formats that the GIMP 3 adapters and the GEGL
// operation share: channel type, count, alpha and size for each type babl
// names, formats whose channels have babl's own or mixed types, palettes,
// half read as float in the same model and space, and which formats the
// pixel rule takes.
#include <gtest/gtest.h>

#include <string>

#include "babl_formats/babl_formats.h"
#include "edge_smooth/babl/rule_format.h"

namespace {

class BablFormats : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { babl_init(); }
};

struct Case {
  const char *format;
  SampleType type;
  int channels;
  bool alpha;
  int bytes;
};

TEST_F(BablFormats, DescribesEachTypeAndLayout) {
  const Case cases[] = {
      {"R'G'B'A u8", SampleType::kU8, 4, true, 4},
      {"Y' u8", SampleType::kU8, 1, false, 1},
      {"Y u16", SampleType::kU16, 1, false, 2},
      {"YA u32", SampleType::kU32, 2, true, 8},
      {"RGB half", SampleType::kHalf, 3, false, 6},
      {"RaGaBaA float", SampleType::kFloat, 4, true, 16},
      {"Y'A double", SampleType::kDouble, 2, true, 16},
      // Lab in 8 and 16 bits has babl's own channel types, L and ab apart.
      {"CIE Lab u8", SampleType::kNone, 3, false, 3},
      {"CIE Lab float", SampleType::kFloat, 3, false, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    const Babl *format = babl_format(c.format);
    const PixelFormat p = pixel_format_of(format);
    EXPECT_EQ(p.format, format);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.channels, c.channels);
    EXPECT_EQ(p.has_alpha, c.alpha);
    EXPECT_EQ(p.bytes, c.bytes);
    EXPECT_FALSE(p.palette);
  }
  const PixelFormat none = pixel_format_of(nullptr);
  EXPECT_EQ(none.format, nullptr);
  EXPECT_EQ(none.type, SampleType::kNone);
  EXPECT_EQ(none.channels, 0);
}

TEST_F(BablFormats, PaletteFormatsAreMarked) {
  const Babl *plain = nullptr, *with_alpha = nullptr;
  babl_new_palette(nullptr, &plain, &with_alpha);
  for (const Babl *format : {plain, with_alpha}) {
    const PixelFormat p = pixel_format_of(format);
    EXPECT_TRUE(p.palette);
    EXPECT_EQ(p.type, SampleType::kU8);
    EXPECT_EQ(rule_format_for(format).smooth_row, nullptr) << "the rule has no form for indices";
  }
}

// Half is worked on as float of the same model and space; every other type
// as it is.
TEST_F(BablFormats, HalfWorkedOnAsFloatInTheSameSpace) {
  const Babl *space = babl_space("ProPhoto");
  ASSERT_NE(space, nullptr);
  const struct {
    const char *own, *work;
  } cases[] = {
      {"R'G'B'A half", "R'G'B'A float"}, {"Y half", "Y float"},
      {"RaGaBaA half", "RaGaBaA float"}, {"R'G'B' u16", "R'G'B' u16"},
      {"YA double", "YA double"},
  };
  for (const auto &c : cases)
    for (const Babl *in : {static_cast<const Babl *>(nullptr), space}) {
      SCOPED_TRACE(std::string(c.own) + (in ? " in ProPhoto" : ""));
      const Babl *own = babl_format_with_space(c.own, in);
      const PixelFormat work = work_format_of(own);
      EXPECT_EQ(work.format, babl_format_with_space(c.work, in));
      EXPECT_EQ(babl_format_get_space(work.format), babl_format_get_space(own));
      EXPECT_NE(work.type, SampleType::kHalf);
      EXPECT_EQ(work.channels, babl_format_get_n_components(own));
    }
}

// The rule's channel type and row function for the formats the hosts hand
// over, and none for the others.
TEST_F(BablFormats, RuleFormatForEachType) {
  const struct {
    const char *format;
    bool takes;
    ChannelType type;
    const char *work;
  } cases[] = {
      {"R'G'B'A u8", true, ChannelType::kU8, "R'G'B'A u8"},
      {"Y u16", true, ChannelType::kU16, "Y u16"},
      {"RGB u32", true, ChannelType::kU32, "RGB u32"},
      {"R'G'B'A half", true, ChannelType::kFloat, "R'G'B'A float"},
      {"YA float", true, ChannelType::kFloat, "YA float"},
      {"RGBA double", true, ChannelType::kDouble, "RGBA double"},
      {"CIE Lab u8", false, ChannelType::kU8, nullptr},
      {"CMYKA u8", false, ChannelType::kU8, nullptr},  // five channels
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    const RuleFormat r = rule_format_for(babl_format(c.format));
    EXPECT_EQ(r.smooth_row != nullptr, c.takes);
    if (!c.takes) continue;
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.work.format, babl_format(c.work));
    EXPECT_EQ(r.smooth_row, select_smooth_row_for(c.type, r.work.channels, r.work.has_alpha));
  }
  EXPECT_EQ(rule_format_for(nullptr).smooth_row, nullptr);
}

}  // namespace
