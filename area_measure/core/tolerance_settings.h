// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex's colour tolerance and smallest region as the GIMP adapters keep
// them: the record of their last values (apart from the 8-byte "Area"
// record of dpi and scale, which stays as it is), the checks a script's
// arguments go through, and how the dialog's two entries read their text.
// Host-free: both GIMP adapters and the tests share it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ToleranceSettings {
  double tolerance = 0.0;       // largest CIEDE2000 difference that counts; 0: exact
  std::int32_t min_region = 1;  // regions of fewer pixels are not counted
};

// Name of the record: the key of GIMP 2.10's data store and the name of
// GIMP 3's global parasite.
inline constexpr char kToleranceKey[] = "metrivex-area-tolerance";

// The record: a version (1), the tolerance as an IEEE double and the
// smallest region as a signed 32-bit integer, each little-endian whatever
// the machine, so that a profile moved to another machine still reads.
inline constexpr std::uint32_t kToleranceRecordVersion = 1;
inline constexpr std::size_t kToleranceRecordBytes = 16;

void encode_tolerance_record(const ToleranceSettings &settings,
                             std::uint8_t record[kToleranceRecordBytes]);

// Reads a record; false, leaving *settings alone, for anything but a record
// of this version and length holding values tolerance_settings_valid takes
// (another program's record of the same name, a damaged profile).
bool decode_tolerance_record(const std::uint8_t *data, std::size_t size,
                             ToleranceSettings *settings);

// The largest tolerance the dialog's field takes; scripts may give more.
inline constexpr double kDialogToleranceMax = 100.0;

// Whether a script's values can be used: a finite tolerance of 0 or more
// and a smallest region of at least 1 pixel.
bool tolerance_settings_valid(double tolerance, std::int64_t min_region);

// The tolerance the dialog's entry holds for `text`: a number with '.' or
// ',' before its decimals (the entry shows the user's locale), leading
// blanks skipped and anything after the number ignored, rounded to one
// decimal and kept within 0 to kDialogToleranceMax; 0 for text without
// digits.
double parse_tolerance_entry(const char *text);

// The smallest region the dialog's entry holds for `text`: read as the DPI
// and Scale entries are (parse_entry_value), and at least 1.
std::int32_t parse_min_region_entry(const char *text);

// A tolerance as the dialog shows and uses it: rounded to one decimal,
// within 0 to kDialogToleranceMax (NaN gives 0).
double dialog_tolerance(double tolerance);
