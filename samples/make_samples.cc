// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the two sample images that `make demo` and the README use, the same
// bytes on every run:
//   sailboat.png   pixel art, 256x192 RGBA on a transparent background: a
//                  boat with straight diagonal and curved edges, one-pixel
//                  mast, stay, rays and waves, outlined shapes
//   map-sheet.png  a scanned-looking map sheet, 480x360 RGB at 150 dpi (the
//                  resolution stored in its pHYs chunk, 5906 pixels per
//                  metre) and 1:50000: paper with grain and dust, a
//                  kilometre grid, contours, a river and a road, regions
//                  painted in the exact colour #ff0000, and water painted in
//                  #0000ff: two ponds and a reed bed of two blocks that meet
//                  at one corner
//   tile.png       a tile that repeats, 16x16 RGB: two diagonal bands of
//                  stair-stepped edges crossing on a ground, which run off
//                  each edge and come back on the opposite one
//   map-sheet.txt  the sheet's dpi, scale, the two painted colours, the
//                  number of pixels painted in each, counted here while
//                  drawing, and each painted shape's figures (pixels,
//                  bounding box, centre), worked out from the shapes drawn
//
//   make_samples OUTDIR
//
// Everything is drawn from integer coordinates and a position hash, so the
// result does not depend on the order of drawing or on a random generator.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/mix_bits.h"
#include "tests/support/pixel_stats.h"
#include "tests/support/png_io.h"
#include "tests/support/png_phys.h"

namespace {

struct Rgba {
  std::uint8_t r, g, b, a;
};

struct Point {
  double x, y;
};

bool same(Rgba p, Rgba q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; }

std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
  std::uint64_t v = (static_cast<std::uint64_t>(x) << 32) ^ (y * 0x9E3779B9u) ^
                    (static_cast<std::uint64_t>(salt) << 20);
  return mix_bits(v);
}

// A canvas of RGBA pixels; written out with 3 or 4 bytes per pixel.
struct Canvas {
  int w = 0, h = 0;
  std::vector<Rgba> px;
};

Canvas make_canvas(int w, int h, Rgba fill) {
  Canvas c;
  c.w = w;
  c.h = h;
  c.px.assign(static_cast<std::size_t>(w) * h, fill);
  return c;
}

Rgba &at(Canvas &c, int x, int y) { return c.px[static_cast<std::size_t>(y) * c.w + x]; }

void put(Canvas &c, int x, int y, Rgba colour) {
  if (x >= 0 && y >= 0 && x < c.w && y < c.h) at(c, x, y) = colour;
}

// Shapes are tested at pixel centres, so a shape covers whole pixels only
// and its edges keep the hard steps that pixel art has.
using Mask = std::vector<bool>;

Mask polygon_mask(const Canvas &c, const std::vector<Point> &poly) {
  Mask m(c.px.size(), false);
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      bool inside = false;
      for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[i], b = poly[j];
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
          inside = !inside;
      }
      m[static_cast<std::size_t>(y) * c.w + x] = inside;
    }
  }
  return m;
}

Mask ellipse_mask(const Canvas &c, double cx, double cy, double rx, double ry) {
  Mask m(c.px.size(), false);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      m[static_cast<std::size_t>(y) * c.w + x] = dx * dx + dy * dy < 1.0;
    }
  return m;
}

Mask united(Mask a, const Mask &b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = a[i] || b[i];
  return a;
}

Mask intersected(Mask a, const Mask &b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = a[i] && b[i];
  return a;
}

Mask rows_mask(const Canvas &c, int y0, int y1) {
  Mask m(c.px.size(), false);
  for (int y = y0; y < y1 && y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) m[static_cast<std::size_t>(y) * c.w + x] = true;
  return m;
}

// Fills the mask, then draws its one-pixel rim (mask pixels with a
// 4-neighbour outside) in the outline colour, as pixel artists outline.
void paint(Canvas &c, const Mask &m, Rgba fill, const Rgba *outline) {
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      if (!m[static_cast<std::size_t>(y) * c.w + x]) continue;
      bool rim = false;
      const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4; ++k) {
        const bool out = nx[k] < 0 || ny[k] < 0 || nx[k] >= c.w || ny[k] >= c.h ||
                         !m[static_cast<std::size_t>(ny[k]) * c.w + nx[k]];
        rim = rim || out;
      }
      at(c, x, y) = (outline && rim) ? *outline : fill;
    }
  }
}

// Bresenham: a one-pixel line with the stair steps that the filter softens.
void line(Canvas &c, int x0, int y0, int x1, int y1, Rgba colour) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    put(c, x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// A one-pixel wavy line: y = base + amp * sin(x / period + phase), with
// consecutive points joined so the curve has no gaps.
void wave(Canvas &c, double base, double amp, double period, double phase, Rgba colour) {
  int prev = static_cast<int>(std::lround(base + amp * std::sin(phase / period)));
  for (int x = 0; x < c.w; ++x) {
    const int y = static_cast<int>(std::lround(base + amp * std::sin((x + phase) / period)));
    line(c, x, prev, x, y, colour);
    prev = y;
  }
}

// Writes the canvas as a PNG; with `pixels_per_metre`, that resolution in a
// pHYs chunk.
bool write(const std::string &path, const Canvas &c, int bpp, std::uint32_t pixels_per_metre = 0) {
  png_io::Image im = png_io::make_image(c.w, c.h, bpp);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const Rgba p = c.px[static_cast<std::size_t>(y) * c.w + x];
      std::uint8_t *o = im.at(x, y);
      o[0] = p.r;
      o[1] = p.g;
      o[2] = p.b;
      if (bpp == 4) o[3] = p.a;
    }
  std::string error;
  if (!png_io::write_png(path, im, &error) ||
      (pixels_per_metre > 0 &&
       !png_phys::add(path, pixels_per_metre, pixels_per_metre, 1, &error))) {
    std::fprintf(stderr, "make_samples: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

Canvas draw_sailboat() {
  Canvas c = make_canvas(256, 192, Rgba{0, 0, 0, 0});
  const Rgba ink{44, 34, 52, 255};
  const Rgba sun{255, 206, 64, 255}, sun_rim{232, 122, 40, 255};
  const Rgba cloud{250, 250, 255, 255}, cloud_rim{168, 188, 214, 255};
  const Rgba sea{58, 118, 196, 255}, sea_rim{30, 66, 136, 255}, foam{130, 188, 236, 255};
  const Rgba hull{158, 64, 44, 255}, stripe{238, 186, 72, 255};
  const Rgba sail{246, 244, 234, 255}, jib{214, 222, 238, 255};
  const Rgba wood{96, 60, 40, 255}, flag{222, 50, 62, 255}, glass{196, 222, 244, 255};

  // Sun with eight one-pixel rays, straight and diagonal.
  paint(c, ellipse_mask(c, 206, 46, 24, 24), sun, &sun_rim);
  const int ray[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (const auto &d : ray) {
    const double len = (d[0] && d[1]) ? 0.7071 : 1.0;
    line(c, 206 + static_cast<int>(std::lround(d[0] * 29 * len)),
         46 + static_cast<int>(std::lround(d[1] * 29 * len)),
         206 + static_cast<int>(std::lround(d[0] * 39 * len)),
         46 + static_cast<int>(std::lround(d[1] * 39 * len)), sun_rim);
  }

  // A cloud of overlapping discs: curves meeting at inner corners.
  Mask puff = ellipse_mask(c, 52, 44, 15, 13);
  puff = united(puff, ellipse_mask(c, 74, 34, 19, 18));
  puff = united(puff, ellipse_mask(c, 97, 44, 15, 12));
  puff = united(puff, ellipse_mask(c, 74, 50, 30, 8));
  paint(c, puff, cloud, &cloud_rim);

  // Two birds, each a pair of short one-pixel diagonals.
  line(c, 136, 26, 140, 30, ink);
  line(c, 140, 30, 144, 26, ink);
  line(c, 152, 44, 155, 47, ink);
  line(c, 155, 47, 158, 44, ink);

  // The sea: a wavy top edge, foam lines below it.
  std::vector<Point> water;
  for (int x = 0; x <= 256; x += 4) water.push_back({double(x), 148 + 4 * std::sin(x / 11.0)});
  water.push_back({256, 192});
  water.push_back({0, 192});
  paint(c, polygon_mask(c, water), sea, &sea_rim);
  wave(c, 164, 3, 8, 5, foam);
  wave(c, 178, 2, 6, 17, foam);

  // Mast, flag and the stay from the masthead to the bow.
  line(c, 128, 12, 128, 130, wood);
  paint(c, polygon_mask(c, {{129, 12}, {145, 17}, {129, 22}}), flag, nullptr);
  line(c, 128, 22, 195, 129, ink);

  // Mainsail with a curved leech, jib with a straight diagonal one.
  std::vector<Point> main_sail{{126, 24}};
  for (int i = 1; i < 16; ++i) {
    const double t = i / 16.0;
    const double x = 126 + (66 - 126) * t, y = 24 + (122 - 24) * t;
    main_sail.push_back({x - 14 * std::sin(t * 3.14159265), y});
  }
  main_sail.push_back({66, 122});
  main_sail.push_back({126, 122});
  paint(c, polygon_mask(c, main_sail), sail, &ink);
  paint(c, polygon_mask(c, {{131, 34}, {131, 122}, {180, 122}}), jib, &ink);

  // Hull: sloping bow and stern, a stripe, three portholes.
  const Mask hull_mask = polygon_mask(c, {{56, 127}, {200, 127}, {178, 157}, {82, 157}});
  paint(c, hull_mask, hull, &ink);
  Mask band = intersected(rows_mask(c, 133, 137), hull_mask);
  for (int x = 0; x < c.w; ++x) {  // keep the outline intact at the ends
    for (int y = 133; y < 137; ++y)
      if (band[static_cast<std::size_t>(y) * c.w + x] && same(at(c, x, y), ink))
        band[static_cast<std::size_t>(y) * c.w + x] = false;
  }
  paint(c, band, stripe, nullptr);
  for (int hx : {104, 128, 152}) paint(c, ellipse_mask(c, hx + 0.5, 145.5, 5, 5), glass, &ink);
  return c;
}

// One painted shape as drawn: its pixel count, bounding box, the sums of
// its pixels' x and y, and its first pixel in raster order.
struct Shape {
  long pixels = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  long sum_x = 0, sum_y = 0;
  long first = 0;
};

Shape shape_of(const Canvas &c, const std::vector<bool> &m) {
  Shape s;
  s.left = c.w;
  s.top = c.h;
  s.right = s.bottom = -1;
  s.first = -1;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      if (!m[static_cast<std::size_t>(y) * c.w + x]) continue;
      if (s.first < 0) s.first = static_cast<long>(y) * c.w + x;
      add_pixel(s, x, y);
    }
  return s;
}

struct MapSheet {
  Canvas canvas;
  long painted = 0;
  long water = 0;
  std::vector<Shape> painted_shapes, water_shapes;  // each in raster order
};

constexpr int kMapDpi = 150;
constexpr std::uint32_t kMapPixelsPerMetre = 5906;  // 150 dpi, rounded as PNG keeps it
constexpr int kMapScale = 50000;
const Rgba kPaint{255, 0, 0, 255};
const Rgba kWater{0, 0, 255, 255};

std::uint8_t clamp_byte(int v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Darkens a pixel of the sheet towards an ink colour, keeping the paper's
// grain underneath as print on a scan does.
void ink_over(Canvas &c, int x, int y, Rgba ink, int strength) {
  Rgba &p = at(c, x, y);
  p.r = clamp_byte(p.r + (ink.r - p.r) * strength / 100);
  p.g = clamp_byte(p.g + (ink.g - p.g) * strength / 100);
  p.b = clamp_byte(p.b + (ink.b - p.b) * strength / 100);
}

MapSheet draw_map_sheet() {
  MapSheet m;
  Canvas &c = m.canvas;
  c = make_canvas(480, 360, Rgba{0, 0, 0, 255});

  // Paper: warm off-white, a little darker towards the corners, with grain
  // on a few pixels in ten, a faint vertical streak from the scanner, and
  // dust specks.
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      const int dx = x - c.w / 2, dy = y - c.h / 2;
      const int shade = (dx * dx + dy * dy) / 4000;
      const std::uint32_t h = hash3(x, y, 1);
      int grain = 0;
      if (h % 10 < 3) grain = static_cast<int>(h >> 8) % 5 - 2;
      if (x % 97 == 41) grain -= 3;
      if (h % 4001 == 0) grain -= 60;
      at(c, x, y) = Rgba{clamp_byte(238 - shade + grain), clamp_byte(231 - shade + grain),
                         clamp_byte(212 - shade + grain), 255};
    }
  }

  // Kilometre grid: 1 km at 1:50000 is 2 cm, 118 pixels at 150 dpi.
  const Rgba grid{150, 176, 200, 255};
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (x % 118 == 30 || y % 118 == 50) ink_over(c, x, y, grid, 55);

  // Contours of a smooth height field, a river and a road.
  const Rgba brown{176, 120, 70, 255};
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      // Distance to the nearest contour level, in pixels: the height's
      // distance to the level over the slope, so lines keep one width.
      const double fx = std::cos(x / 61.0) * 40 / 61.0 -
                        std::sin(y / 47.0 + x / 150.0) * 35 / 150.0 +
                        std::cos((x + y) / 90.0) * 20 / 90.0;
      const double fy =
          -std::sin(y / 47.0 + x / 150.0) * 35 / 47.0 + std::cos((x + y) / 90.0) * 20 / 90.0;
      const double f = std::sin(x / 61.0) * 40 + std::cos(y / 47.0 + x / 150.0) * 35 +
                       std::sin((x + y) / 90.0) * 20;
      const double frac = std::fmod(f + 200.0, 12.0);
      const double off = frac < 6.0 ? frac : 12.0 - frac;
      if (off < 0.6 * std::sqrt(fx * fx + fy * fy)) ink_over(c, x, y, brown, 45);
    }
  }
  const Rgba river{70, 130, 200, 255};
  for (int x = 0; x < c.w; ++x) {
    const int yc = static_cast<int>(std::lround(250 + 30 * std::sin(x / 70.0) + x / 8.0));
    for (int y = yc - 2; y <= yc + 2; ++y)
      if (y >= 0 && y < c.h) ink_over(c, x, y, river, 70);
  }
  const Rgba road{90, 80, 74, 255};
  for (int y = 0; y < c.h; ++y) {
    const int xc = 330 + (y * 2) / 5;
    for (int x = xc - 1; x <= xc + 1; ++x)
      if (x < c.w) ink_over(c, x, y, road, 75);
  }

  // The regions a user painted in with the pencil: a wood with a curved
  // edge, a field with straight diagonal sides, a lake with an island that
  // is left unpainted, and a small plot.
  std::vector<Point> edge;
  for (int i = 0; i < 72; ++i) {
    const double t = i * 3.14159265 / 36;
    const double r = 62 + 9 * std::sin(3 * t) + 5 * std::cos(5 * t + 1);
    edge.push_back({120 + r * std::cos(t), 105 + 0.8 * r * std::sin(t)});
  }
  Mask wood = polygon_mask(c, edge);
  Mask field = polygon_mask(c, {{250, 40}, {320, 70}, {300, 140}, {225, 120}});
  Mask lake = ellipse_mask(c, 150, 290, 70, 40);
  const Mask island = ellipse_mask(c, 160, 292, 18, 11);
  for (std::size_t i = 0; i < lake.size(); ++i) lake[i] = lake[i] && !island[i];
  Mask plot = polygon_mask(c, {{390, 250}, {440, 240}, {450, 300}, {400, 310}});
  Mask all = united(united(wood, field), united(lake, plot));
  paint(c, all, kPaint, nullptr);
  for (bool p : all) m.painted += p;

  // Water in a second colour, clear of the regions above: two ponds, and a
  // reed bed of two square blocks that touch at one corner only, which are
  // one region to a count that joins pixels through their 8 neighbours.
  const Mask pond = ellipse_mask(c, 330, 200, 20, 12);
  const Mask tarn = ellipse_mask(c, 420, 60, 12, 9);
  Mask reeds(c.px.size(), false);
  for (int y = 140; y < 146; ++y)
    for (int x = 428; x < 434; ++x) reeds[static_cast<std::size_t>(y) * c.w + x] = true;
  for (int y = 146; y < 152; ++y)
    for (int x = 434; x < 440; ++x) reeds[static_cast<std::size_t>(y) * c.w + x] = true;
  const Mask water = united(united(pond, tarn), reeds);
  paint(c, water, kWater, nullptr);
  for (bool p : water) m.water += p;

  const Mask *painted_masks[] = {&wood, &field, &lake, &plot};
  const Mask *water_masks[] = {&pond, &tarn, &reeds};
  for (const Mask *shape : painted_masks) m.painted_shapes.push_back(shape_of(c, *shape));
  for (const Mask *shape : water_masks) m.water_shapes.push_back(shape_of(c, *shape));
  for (auto *shapes : {&m.painted_shapes, &m.water_shapes})
    std::sort(shapes->begin(), shapes->end(),
              [](const Shape &a, const Shape &b) { return a.first < b.first; });
  return m;
}

// Bands of 4 pixels along both diagonals, 16-periodic in x and y, so that
// copies of the tile side by side continue them without a break.
Canvas draw_tile() {
  const Rgba ground{34, 46, 78, 255}, rising{232, 184, 92, 255}, falling{120, 196, 150, 255};
  Canvas c = make_canvas(16, 16, ground);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      if ((x + y + 2) % 16 < 4)
        at(c, x, y) = rising;
      else if ((x - y + 16 + 9) % 16 < 4)
        at(c, x, y) = falling;
    }
  return c;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Canvas boat = draw_sailboat();
  const MapSheet map = draw_map_sheet();

  // The counts are only right if nothing but the regions has the paint
  // colours, and the shapes' figures only if the shapes are the regions: no
  // two of them overlap.
  long exact = 0, exact_water = 0, in_shapes = 0, in_water_shapes = 0;
  for (const Rgba &p : map.canvas.px) {
    exact += same(p, kPaint);
    exact_water += same(p, kWater);
  }
  for (const Shape &s : map.painted_shapes) in_shapes += s.pixels;
  for (const Shape &s : map.water_shapes) in_water_shapes += s.pixels;
  if (exact != map.painted || exact_water != map.water || in_shapes != map.painted ||
      in_water_shapes != map.water) {
    std::fprintf(stderr,
                 "make_samples: paint colour found outside the regions, or shapes overlap\n");
    return 1;
  }

  if (!write(dir + "/sailboat.png", boat, 4) || !write(dir + "/tile.png", draw_tile(), 3) ||
      !write(dir + "/map-sheet.png", map.canvas, 3, kMapPixelsPerMetre))
    return 1;
  const std::string txt = dir + "/map-sheet.txt";
  std::FILE *f = std::fopen(txt.c_str(), "w");
  if (!f) {
    std::perror(txt.c_str());
    return 1;
  }
  std::fprintf(f,
               "# map-sheet.png: a scan at %d dpi (stored as %u pixels per metre) of a\n"
               "# map at 1:%d, with regions painted in one colour and water in\n"
               "# another; made by samples/make_samples.cc.\n"
               "dpi=%d\nscale=%d\ncolour=#ff0000\npixels=%ld\ncolour2=#0000ff\npixels2=%ld\n"
               "# Each painted shape, numbered per colour in the raster order of its\n"
               "# first pixel: colour,number,pixels,left,top,width,height,centre_x,centre_y\n"
               "# (the mean of its pixel centres x + 0.5, y + 0.5).\n",
               kMapDpi, kMapPixelsPerMetre, kMapScale, kMapDpi, kMapScale, map.painted, map.water);
  const struct {
    const char *colour;
    const std::vector<Shape> *shapes;
  } lists[] = {{"#ff0000", &map.painted_shapes}, {"#0000ff", &map.water_shapes}};
  for (const auto &list : lists) {
    int number = 0;
    for (const Shape &s : *list.shapes)
      std::fprintf(f, "shape=%s,%d,%ld,%d,%d,%d,%d,%.3f,%.3f\n", list.colour, ++number, s.pixels,
                   s.left, s.top, s.right - s.left + 1, s.bottom - s.top + 1,
                   (static_cast<double>(s.sum_x) + 0.5 * static_cast<double>(s.pixels)) /
                       static_cast<double>(s.pixels),
                   (static_cast<double>(s.sum_y) + 0.5 * static_cast<double>(s.pixels)) /
                       static_cast<double>(s.pixels));
  }
  std::fclose(f);
  return 0;
}
