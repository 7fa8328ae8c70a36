// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex-area's measuring in the direct engine: see measure.h. The
// conversion to an area, its units and the colour tolerance are the core's;
// the three decimals are the dialog's.
#include "batch_engine/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "area_measure/core/area_core.h"
#include "area_measure/core/colour_rule.h"

const char kCsvHeader[] = "file,colour,dpi,scale,pixels,area,unit\n";
const char kRegionsHeader[] =
    "file,colour,region,pixels,area,unit,left,top,width,height,centre_x,centre_y\n";

namespace {

std::string printed(const char *format, double v) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, format, v);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof buf) return buf;
  std::string big(static_cast<std::size_t>(n), '\0');
  std::snprintf(big.data(), big.size() + 1, format, v);
  return big;
}

// A resolution as few digits as it needs, up to four decimals.
std::string dpi_text(double v) {
  std::string t = printed("%.4f", v);
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

}  // namespace

std::string format_dpi(const Resolution &dpi) {
  if (dpi.x == dpi.y) return dpi_text(dpi.x);
  return dpi_text(dpi.x) + "x" + dpi_text(dpi.y);
}

std::string csv_field(const std::string &text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string colour_name(const Rgb &c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c[0], c[1], c[2]);
  return buf;
}

namespace {

// The rows of one request: strips of about a megabyte, top to bottom, as
// the sequential read wants. At most 64 rows a request, however narrow the
// image: libvips is slow on tall requests over a damaged GIF, whose rows
// are cheap in short strips and very dear in one request.
int strip_rows(const Opened &in) {
  const int width = in.image.width(), height = in.image.height();
  return std::max(1, std::min({height, 64, (1 << 20) / std::max(1, width * in.pixel_bytes)}));
}

// A colour's channels in the image's own format, appended to `bytes`: its
// first `channels` of red, green and blue, each v * 257 in 16 bits (as GIMP
// converts the foreground colour to the layer's format).
void append_target(const Rgb &colour, int channels, bool wide, std::vector<std::uint8_t> *bytes) {
  for (int ch = 0; ch < channels; ++ch) {
    const std::uint8_t v = colour[static_cast<std::size_t>(ch)];
    if (!wide) {
      bytes->push_back(v);
      continue;
    }
    const std::uint16_t v16 = static_cast<std::uint16_t>(v * 257);
    std::uint8_t b[2];
    std::memcpy(b, &v16, 2);
    bytes->insert(bytes->end(), b, b + 2);
  }
}

}  // namespace

bool measure_colours(const Opened &in, const std::vector<Rgb> &colours, bool regions,
                     const MeasureRule &rule, std::vector<ColourMeasure> *out, std::string *why) {
  if (in.type != ChannelType::kU8 && in.type != ChannelType::kU16) {
    *why = "samples of more than 16 bits";
    return false;
  }
  const int width = in.image.width(), height = in.image.height();
  const bool wide = in.type == ChannelType::kU16;
  const int channels = in.bands >= 3 ? 3 : 1;
  const int colour_bytes = channels * (wide ? 2 : 1);
  const bool tolerant = rule.tolerance > 0;
  const bool drop_small = rule.min_region > 1;
  const bool label = regions || drop_small;

  // The distinct colours a pixel of this image can have, in the image's own
  // format; a grey image has only greys, but with a tolerance a grey can be
  // near any colour. Class k + 1 is distinct colour k.
  std::vector<std::uint8_t> targets, rgb;
  std::vector<int> class_of(colours.size(), 0);  // 0: cannot occur here
  std::vector<Rgb> distinct;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb &c = colours[i];
    if (!tolerant && channels == 1 && !(c[0] == c[1] && c[1] == c[2])) continue;
    const auto seen = std::find(distinct.begin(), distinct.end(), c);
    if (seen != distinct.end()) {
      class_of[i] = static_cast<int>(seen - distinct.begin()) + 1;
      continue;
    }
    distinct.push_back(c);
    rgb.insert(rgb.end(), c.begin(), c.end());
    class_of[i] = static_cast<int>(distinct.size());
    append_target(c, channels, wide, &targets);
  }
  const int n = static_cast<int>(distinct.size());
  ColourRule colour_rule;
  if (tolerant && n > 0 && !colour_rule_start8(colour_rule, rgb.data(), n, rule.tolerance)) {
    *why = "the tolerance or the number of colours is out of range";
    return false;
  }

  // Each row's pixels sorted into classes (only when they are labelled or
  // the rule needs them) and counted per class.
  std::vector<std::int64_t> counts(static_cast<std::size_t>(n), 0);
  std::vector<std::uint32_t> classes(label || tolerant ? static_cast<std::size_t>(width) : 0);
  std::uint32_t *row_classes = classes.empty() ? nullptr : classes.data();
  RegionLabeller labeller;
  if (label)
    region_labeller_start(labeller, width, regions ? RegionKeep::kKeep : RegionKeep::kCount,
                          rule.min_region, static_cast<std::uint32_t>(n));
  const int strip = strip_rows(in);
  try {
    vips::VRegion region = vips::VRegion::new_from_image(in.image);
    for (int top = 0; top < height; top += strip) {
      const int rows = std::min(strip, height - top);
      region.prepare(0, top, width, rows);
      if (n == 0) continue;  // no colour this image can hold: nothing counts
      for (int y = top; y < top + rows; ++y) {
        const std::uint8_t *p = region.addr(0, y);
        if (!tolerant)
          classify_row_colours(p, width, in.pixel_bytes, colour_bytes, targets.data(), n,
                               row_classes, counts.data());
        else if (wide)
          colour_rule_classify_row16(colour_rule, reinterpret_cast<const std::uint16_t *>(p),
                                     nullptr, width, in.pixel_bytes / 2, channels, row_classes,
                                     counts.data());
        else
          colour_rule_classify_row8(colour_rule, p, nullptr, width, in.pixel_bytes, channels,
                                    row_classes, counts.data());
        if (label) region_labeller_add_classes(labeller, row_classes);
      }
    }
  } catch (const vips::VError &) {
    if (!input_damaged(in, why)) *why = "the file is damaged or cut short";
    return false;
  }
  if (input_damaged(in, why)) return false;
  if (label) {
    if (labeller.overflowed) {
      *why = "too many rows for the region sums";
      return false;
    }
    region_labeller_finish(labeller);
    // Without the regions too small to count: their sizes are the totals.
    if (drop_small)
      for (int k = 0; k < n; ++k)
        counts[static_cast<std::size_t>(k)] =
            labeller.class_pixels[static_cast<std::size_t>(k) + 1];
  }

  out->assign(colours.size(), ColourMeasure{});
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const int k = class_of[i];
    if (k == 0) continue;
    (*out)[i].pixels = counts[static_cast<std::size_t>(k - 1)];
  }
  if (regions) {
    // The finished regions come sorted by first pixel; each colour's in that
    // order are its regions 1, 2, ...
    std::vector<std::vector<RegionStats>> by_class(static_cast<std::size_t>(n));
    for (const RegionStats &r : labeller.finished) by_class[r.class_id - 1].push_back(r);
    for (std::size_t i = 0; i < colours.size(); ++i)
      if (class_of[i] != 0) (*out)[i].regions = by_class[static_cast<std::size_t>(class_of[i] - 1)];
  }
  return true;
}

std::string format_area(double area, AreaUnit unit) {
  return printed(unit == AreaUnit::kByScale ? "%.3f" : "%.4f", area);
}

std::string csv_rows(const std::string &name, const std::vector<Rgb> &colours,
                     const std::vector<ColourMeasure> &measures, const Resolution &dpi,
                     std::int32_t scale, bool regions, AreaUnit area_unit) {
  const std::string file = csv_field(name);
  const std::string unit = area_unit_label(area_unit, scale);
  const std::string dpi_column = format_dpi(dpi);
  const std::string scale_column = std::to_string(scale);
  auto area = [&](std::int64_t pixels) {
    return format_area(area_in_unit(dpi.x, dpi.y, scale, pixels, area_unit), area_unit);
  };
  std::string rows;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::string colour = colour_name(colours[i]);
    const ColourMeasure &m = measures[i];
    if (!regions) {
      rows += file + "," + colour + "," + dpi_column + "," + scale_column + "," +
              std::to_string(m.pixels) + "," + area(m.pixels) + "," + unit + "\n";
      continue;
    }
    std::int64_t number = 0;
    for (const RegionStats &r : m.regions) {
      rows += file + "," + colour + "," + std::to_string(++number) + "," +
              std::to_string(r.pixels) + "," + area(r.pixels) + "," + unit + "," +
              std::to_string(r.left) + "," + std::to_string(r.top) + "," +
              std::to_string(r.right - r.left + 1) + "," + std::to_string(r.bottom - r.top + 1) +
              "," + printed("%.3f", region_centre_x(r)) + "," +
              printed("%.3f", region_centre_y(r)) + "\n";
    }
  }
  return rows;
}
