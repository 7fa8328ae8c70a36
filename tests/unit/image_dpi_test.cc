// SPDX-License-Identifier: GPL-3.0-or-later
// The DPI metrivex's dialog takes from an image's stored resolution: whole
// numbers, the PNG near-misses that count as whole, fractional values
// rounded, pixels that are not square, and values no entry can take; and
// the note the dialog shows for each.
#include "area_measure/core/image_dpi.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

using Outcome = DpiFromImage::Outcome;
constexpr Outcome kWhole = Outcome::kWhole, kRounded = Outcome::kRounded,
                  kDiffers = Outcome::kDiffers, kUnusable = Outcome::kUnusable;

// A resolution the entry takes: the DPI it gets, and the note beside it.
struct TakenCase {
  const char *what;
  double across, down;
  Outcome outcome;  // kWhole or kRounded
  std::int32_t dpi;
  const char *note;
};

// 11811 pixels per metre is 299.9994 dpi, 5906 is 150.0124, 23622 is
// 599.9988 (x 0.0254): what a PNG gives back for 300, 150 and 600.
const TakenCase kTaken[] = {
    {"whole", 300, 300, kWhole, 300, ""},
    {"PNG's 300", 11811 * 0.0254, 11811 * 0.0254, kWhole, 300, ""},
    {"PNG's 150", 5906 * 0.0254, 5906 * 0.0254, kWhole, 150, ""},
    {"PNG's 600", 23622 * 0.0254, 23622 * 0.0254, kWhole, 600, ""},
    {"just inside the tolerance", 300.0199, 299.9801, kWhole, 300, ""},
    {"just outside it, below", 299.97, 299.97, kRounded, 300, "Image: 299.97 dpi, rounded to 300"},
    {"fractional, down", 96.3, 96.3, kRounded, 96, "Image: 96.3 dpi, rounded to 96"},
    {"a half goes up", 72.5, 72.5, kRounded, 73, "Image: 72.5 dpi, rounded to 73"},
    {"one direction off by a hair", 96.3, 96.31, kRounded, 96,
     "Image: 96.3 x 96.31 dpi, rounded to 96"},
    {"one whole, one near it", 300, 299.999, kWhole, 300, ""},
    {"one dpi", 1, 1, kWhole, 1, ""},
    {"rounds to one", 0.5, 0.5, kRounded, 1, "Image: 0.5 dpi, rounded to 1"},
    {"the largest entry value", 2147483647.0, 2147483647.0, kWhole, 2147483647, ""},
};

// A resolution the entry is left alone for (kDiffers or kUnusable), and why.
const struct {
  const char *what;
  double across, down;
  Outcome outcome;
  const char *note;
} kLeft[] = {
    {"not square", 300, 600, kDiffers,
     "Image: 300 dpi across, 600 down; pixels not square, DPI unchanged"},
    {"not square by a little", 300, 300.05, kDiffers,
     "Image: 300 dpi across, 300.05 down; pixels not square, DPI unchanged"},
    {"rounds to nothing", 0.4, 0.4, kUnusable, "Image: 0.4 dpi, no whole DPI; DPI unchanged"},
    {"zero", 0, 0, kUnusable, "Image: 0 dpi, no whole DPI; DPI unchanged"},
    // Near 0 nothing is taken as 0 (the batch commands' rule too): each
    // direction stays as it is, and two within the tolerance of each other
    // are square.
    {"a hair from nothing", 0.01, 0.01, kUnusable, "Image: 0.01 dpi, no whole DPI; DPI unchanged"},
    {"two hairs from nothing", 0.005, 0.024, kUnusable, "Image resolution unusable; DPI unchanged"},
    {"near nothing, not square", 0.01, 0.035, kDiffers,
     "Image: 0.01 dpi across, 0.035 down; pixels not square, DPI unchanged"},
    {"negative", -300, -300, kUnusable, "Image: -300 dpi, no whole DPI; DPI unchanged"},
    {"past the largest entry value", 2147483648.0, 2147483648.0, kUnusable,
     "Image: 2147483648 dpi, no whole DPI; DPI unchanged"},
    {"not a number", std::nan(""), 300, kUnusable, "Image resolution unusable; DPI unchanged"},
    {"infinite", std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
     kUnusable, "Image resolution unusable; DPI unchanged"},
};

TEST(DpiFromImage, RuleAndNote) {
  for (const TakenCase &c : kTaken) {
    SCOPED_TRACE(c.what);
    const DpiFromImage from = dpi_from_resolution(c.across, c.down);
    EXPECT_EQ(from.outcome, c.outcome);
    EXPECT_EQ(from.dpi, c.dpi);
    EXPECT_EQ(dpi_from_image_note(from), c.note);
  }
  for (const auto &c : kLeft) {
    SCOPED_TRACE(c.what);
    const DpiFromImage from = dpi_from_resolution(c.across, c.down);
    EXPECT_EQ(from.outcome, c.outcome);
    EXPECT_EQ(dpi_from_image_note(from), c.note);
  }
}

// The note shows the figures with the user's decimal separator, and trims
// their trailing zeros after it just the same: in German "96,3", not
// "96,300". (No catalogue is bound here, so the words stay English.)
TEST(DpiFromImage, NoteFiguresInTheUsersNumbers) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated (scripts/install-deps does it)";
  const struct {
    double across, down;
    const char *note;
  } cases[] = {
      {96.3, 96.3, "Image: 96,3 dpi, rounded to 96"},
      {299.97, 299.97, "Image: 299,97 dpi, rounded to 300"},
      {96.3, 96.31, "Image: 96,3 x 96,31 dpi, rounded to 96"},
      {300, 300.05, "Image: 300 dpi across, 300,05 down; pixels not square, DPI unchanged"},
      {0.4, 0.4, "Image: 0,4 dpi, no whole DPI; DPI unchanged"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(dpi_from_image_note(dpi_from_resolution(c.across, c.down)), c.note);
  }
  std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
