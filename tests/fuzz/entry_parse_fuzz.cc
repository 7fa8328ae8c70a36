// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: metrivex's entry parsing on any text. parse_entry_value must
// agree with two independent statements of its rule: the C library's strtol
// (which reads the same form and saturates at the limits of long) cut to
// the 32-bit field, and a plain digit-string reading written out below.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "area_measure/core/area_core.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Leading blanks (isspace in the C locale), an optional sign, then the
// digits up to the first other character; a magnitude of more than ten
// significant digits, or past the field's limit, saturates.
std::int32_t plain_parse(const std::string &text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (!(digits.empty() && text[i] == '0')) digits += text[i];
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  long long magnitude = digits.size() > 10 ? limit : (digits.empty() ? 0 : std::stoll(digits));
  if (magnitude > limit) magnitude = limit;
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t strtol_parse(const std::string &text) {
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < INT32_MIN) return INT32_MIN;
  if (v > INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // The entry hands over a NUL-terminated string: the text up to the first
  // NUL byte of the input.
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();
  const std::int32_t got = parse_entry_value(text.c_str());
  const std::int32_t plain = plain_parse(text);
  const std::int32_t lib = strtol_parse(text);
  FUZZ_CHECK(got == plain, "\"%s\": parse_entry_value %d, plain reading %d", text.c_str(), got,
             plain);
  FUZZ_CHECK(got == lib, "\"%s\": parse_entry_value %d, strtol %d", text.c_str(), got, lib);
  return 0;
}
