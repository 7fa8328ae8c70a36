// SPDX-License-Identifier: GPL-3.0-or-later
// The GEGL operation vex:blenvex through GEGL itself, with no GIMP: the
// module built by this project is loaded into a real GEGL, and small graphs
// (a GeglBuffer source, the operation, a buffer sink) are rendered on
// several threads in small chunks, so that every image crosses tile and
// chunk boundaries. The result is compared with the plain typed reference
// rule in every channel type and layout, for premultiplied and other
// unusual inputs, at odd sizes and origins, behind a crop (the edge pixels
// of the crop repeat, as with GIMP's selection bounds), and at a reduced
// mipmap level; and with edges=wrap, against the plain rule on the image
// framed by its opposite edges, and as a tile: the middle of a 3 x 3 grid of
// copies smoothed with repeated edges.
#include <gegl-plugin.h>
#include <gegl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/babl_half.h"
#include "tests/support/plain_rule_typed.h"

#ifndef BLENVEX_GEGL_MODULE_DIR
#error "BLENVEX_GEGL_MODULE_DIR: the folder holding the built module"
#endif

namespace {

class GeglWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    gegl_init(nullptr, nullptr);
    // Several threads and chunks far smaller than an image: the operation
    // is called on many rectangles at once, most not aligned to tiles.
    g_object_set(gegl_config(), "threads", 4, "chunk-size", 3000, nullptr);
    gegl_load_module_directory(BLENVEX_GEGL_MODULE_DIR);
  }
  void TearDown() override { gegl_exit(); }
};
const auto *const kWorld = ::testing::AddGlobalTestEnvironment(new GeglWorld);

enum class T { kU8, kU16, kU32, kHalf, kFloat, kDouble };

const char *type_name(T t) {
  switch (t) {
    case T::kU8:
      return "u8";
    case T::kU16:
      return "u16";
    case T::kU32:
      return "u32";
    case T::kHalf:
      return "half";
    case T::kFloat:
      return "float";
    case T::kDouble:
      return "double";
  }
  return "";
}

// One case: the input buffer's format, the model the rule must work in
// (the pad format is that model in the input's type) and the channel type.
struct Case {
  std::string input;  // babl format name of the source buffer
  std::string model;  // model of the expected pad format
  T type;
};

std::string pad_name(const Case &c) { return c.model + " " + type_name(c.type); }
// Pixels are written and compared in this format: the pad format, with half
// read as float (exact) as the operation does.
std::string value_name(const Case &c) {
  return c.model + " " + (c.type == T::kHalf ? "float" : type_name(c.type));
}

std::string describe(const Case &c, int w, int h) {
  return c.input + " " + std::to_string(w) + "x" + std::to_string(h);
}

// A random picture of a few distinct pixels in value type V (so that the
// rule's equalities hold often), with transparent pixels of varying colour
// where there is alpha. Float values range widely and include -0; for half
// every value is a half.
template <typename V>
std::vector<V> make_picture(int w, int h, int channels, bool alpha, bool halves, unsigned seed) {
  std::mt19937 rng(seed);
  auto value = [&]() -> V {
    if constexpr (std::is_floating_point<V>::value) {
      std::uniform_int_distribution<int> e(-12, 12), m(0, halves ? 1023 : (1 << 20));
      const int pick = static_cast<int>(rng() % 8);
      if (pick == 0) return V(-0.0);
      const double mant = 1.0 + m(rng) / (halves ? 1024.0 : double(1 << 20));
      return V((pick & 1 ? -1 : 1) * std::ldexp(mant, e(rng)));
    } else {
      return V(rng());
    }
  };
  const int kinds = 4;
  std::vector<std::vector<V>> palette(kinds, std::vector<V>(channels));
  for (auto &p : palette)
    for (auto &v : p) v = value();
  if (alpha) palette[kinds - 1][channels - 1] = V(0);
  std::vector<V> px(static_cast<std::size_t>(w) * h * channels);
  for (std::size_t p = 0; p < px.size(); p += channels) {
    // Runs of the same pixel along rows, as in pixel art.
    const int k =
        (rng() % 3 == 0) ? static_cast<int>(rng() % kinds) : (p >= std::size_t(channels) ? -1 : 0);
    if (k < 0) {
      std::memcpy(&px[p], &px[p - channels], channels * sizeof(V));
    } else {
      std::memcpy(&px[p], palette[k].data(), channels * sizeof(V));
    }
    if (alpha && px[p + channels - 1] == V(0))
      for (int j = 0; j < channels - 1; ++j) px[p + j] = value();
  }
  return px;
}

struct Rendered {
  std::vector<std::uint8_t> source;  // the input as the rule sees it (value format)
  std::vector<std::uint8_t> output;  // the operation's result (value format)
  std::string pad;                   // the operation's output pad format
  GeglRectangle box{};               // the operation's bounding box
};

// Sets the operation's "edges" to the value of that nick.
void set_edges(GeglNode *op, const char *nick) {
  GParamSpec *prop = gegl_node_find_property(op, "edges");
  ASSERT_NE(prop, nullptr);
  GEnumClass *values = G_ENUM_CLASS(g_type_class_ref(prop->value_type));
  const GEnumValue *v = g_enum_get_value_by_nick(values, nick);
  ASSERT_NE(v, nullptr) << nick;
  gegl_node_set(op, "edges", v->value, nullptr);
  g_type_class_unref(values);
}

// Writes `values` (value format) into a buffer of the case's input format
// with the given extent, runs [crop ->] vex:blenvex (with edges set to the
// nick, when given) into a buffer of the pad format, and reads the input (in
// the crop, if any) and the output back in the value format.
Rendered render(const Case &c, const GeglRectangle &extent, const std::vector<std::uint8_t> &values,
                const GeglRectangle *crop = nullptr, const char *edges = nullptr) {
  Rendered r;
  const Babl *value_format = babl_format(value_name(c).c_str());
  GeglBuffer *in = gegl_buffer_new(&extent, babl_format(c.input.c_str()));
  gegl_buffer_set(in, &extent, 0, value_format, values.data(), GEGL_AUTO_ROWSTRIDE);
  const GeglRectangle area = crop ? *crop : extent;
  GeglBuffer *out = gegl_buffer_new(&area, babl_format(pad_name(c).c_str()));

  GeglNode *graph = gegl_node_new();
  GeglNode *src =
      gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", in, nullptr);
  GeglNode *last = src;
  if (crop) {
    last = gegl_node_new_child(graph, "operation", "gegl:crop", "x", double(crop->x), "y",
                               double(crop->y), "width", double(crop->width), "height",
                               double(crop->height), nullptr);
    gegl_node_link(src, last);
  }
  GeglNode *op = gegl_node_new_child(graph, "operation", "vex:blenvex", nullptr);
  if (edges) set_edges(op, edges);
  GeglNode *sink =
      gegl_node_new_child(graph, "operation", "gegl:write-buffer", "buffer", out, nullptr);
  gegl_node_link_many(last, op, sink, nullptr);
  gegl_node_process(sink);

  r.box = gegl_node_get_bounding_box(op);
  r.pad = babl_get_name(gegl_operation_get_format(gegl_node_get_gegl_operation(op), "output"));
  const std::size_t bytes = static_cast<std::size_t>(area.width) * area.height *
                            babl_format_get_bytes_per_pixel(value_format);
  r.source.resize(bytes);
  r.output.resize(bytes);
  gegl_buffer_get(in, &area, 1.0, value_format, r.source.data(), GEGL_AUTO_ROWSTRIDE,
                  GEGL_ABYSS_NONE);
  gegl_buffer_get(out, &area, 1.0, value_format, r.output.data(), GEGL_AUTO_ROWSTRIDE,
                  GEGL_ABYSS_NONE);
  g_object_unref(graph);
  g_object_unref(in);
  g_object_unref(out);
  return r;
}

// The image with a frame of one pixel all round taken from its opposite
// edges, as a tile that repeats has them.
template <typename V>
std::vector<V> framed(const std::vector<V> &src, int w, int h, int channels) {
  std::vector<V> f(static_cast<std::size_t>(w + 2) * (h + 2) * channels);
  for (int y = 0; y < h + 2; ++y)
    for (int x = 0; x < w + 2; ++x)
      std::memcpy(&f[(std::size_t(y) * (w + 2) + x) * channels],
                  &src[(std::size_t((y - 1 + h) % h) * w + (x - 1 + w) % w) * channels],
                  channels * sizeof(V));
  return f;
}

// The plain rule's result for the rendered source (the whole area, edges
// clamped; with wrap, the framed area, the frame cut off again), in value
// format bytes.
template <typename V>
std::vector<std::uint8_t> expected_for(const Rendered &r, int w, int h, int channels, bool alpha,
                                       bool halves, bool wrap = false) {
  std::vector<V> src(r.source.size() / sizeof(V));
  std::memcpy(src.data(), r.source.data(), r.source.size());
  std::vector<V> out;
  if (wrap) {
    const std::vector<V> all = plain_typed::smooth_image<V>(
        framed(src, w, h, channels), w + 2, h + 2, channels, alpha, 0, 0, w + 2, h + 2);
    for (int y = 1; y <= h; ++y)
      out.insert(out.end(), all.begin() + (std::size_t(y) * (w + 2) + 1) * channels,
                 all.begin() + (std::size_t(y) * (w + 2) + 1 + w) * channels);
  } else {
    out = plain_typed::smooth_image<V>(src, w, h, channels, alpha, 0, 0, w, h);
  }
  if constexpr (std::is_same<V, float>::value) {
    if (halves) round_to_half(out);
  }
  std::vector<std::uint8_t> bytes(out.size() * sizeof(V));
  std::memcpy(bytes.data(), out.data(), bytes.size());
  return bytes;
}

// Number of pixels whose bytes differ, with the first few reported.
int mismatches(const std::vector<std::uint8_t> &want, const std::vector<std::uint8_t> &got, int w,
               int bpp, const std::string &what) {
  int bad = 0;
  for (std::size_t p = 0; p + bpp <= want.size(); p += bpp) {
    if (std::memcmp(&want[p], &got[p], bpp) == 0) continue;
    if (++bad <= 3)
      ADD_FAILURE() << what << ": pixel " << (p / bpp) % w << "," << (p / bpp) / w << " differs";
  }
  return bad;
}

// Renders the case at the extent and checks the pad format, the bounding
// box and every pixel against the rule (on the crop alone, when given; with
// edges=wrap when asked). True when the rule changed any pixel.
template <typename V>
bool check(const Case &c, const GeglRectangle &extent, unsigned seed,
           const GeglRectangle *crop = nullptr, bool wrap = false) {
  const Babl *value_format = babl_format(value_name(c).c_str());
  const int channels = babl_format_get_n_components(value_format);
  const bool alpha = babl_format_has_alpha(value_format);
  const bool halves = c.type == T::kHalf;
  const std::vector<V> picture =
      make_picture<V>(extent.width, extent.height, channels, alpha, halves, seed);
  std::vector<std::uint8_t> values(picture.size() * sizeof(V));
  std::memcpy(values.data(), picture.data(), values.size());

  const Rendered r = render(c, extent, values, crop, wrap ? "wrap" : nullptr);
  const GeglRectangle area = crop ? *crop : extent;
  const std::string what = describe(c, area.width, area.height) + (wrap ? " wrapped" : "");
  EXPECT_EQ(r.pad, pad_name(c)) << what;
  EXPECT_TRUE(gegl_rectangle_equal(&r.box, &area))
      << what << ": bounding box " << r.box.x << "," << r.box.y << " " << r.box.width << "x"
      << r.box.height;
  const std::vector<std::uint8_t> want =
      expected_for<V>(r, area.width, area.height, channels, alpha, halves, wrap);
  EXPECT_EQ(mismatches(want, r.output, area.width, channels * int(sizeof(V)), what), 0);
  // A fixture the rule leaves alone would pass on unchanged pixels.
  if (area.width >= 8 && area.height >= 8 && !wrap) {
    EXPECT_NE(want, r.source) << what << ": rule idle";
  }
  return want != r.source;
}

bool check_any(const Case &c, const GeglRectangle &extent, unsigned seed,
               const GeglRectangle *crop = nullptr, bool wrap = false) {
  switch (c.type) {
    case T::kU8:
      return check<std::uint8_t>(c, extent, seed, crop, wrap);
    case T::kU16:
      return check<std::uint16_t>(c, extent, seed, crop, wrap);
    case T::kU32:
      return check<std::uint32_t>(c, extent, seed, crop, wrap);
    case T::kHalf:
    case T::kFloat:
      return check<float>(c, extent, seed, crop, wrap);
    case T::kDouble:
      return check<double>(c, extent, seed, crop, wrap);
  }
  return false;
}

const T kTypes[] = {T::kU8, T::kU16, T::kU32, T::kHalf, T::kFloat, T::kDouble};

TEST(BlenvexGegl, IsRegisteredWithItsKeys) {
  ASSERT_TRUE(gegl_has_operation("vex:blenvex"));
  EXPECT_STREQ(gegl_operation_get_key("vex:blenvex", "title"), "Blenvex");
  EXPECT_STREQ(gegl_operation_get_key("vex:blenvex", "gimp:menu-path"), "<Image>/Filters/Enhance");
  EXPECT_STREQ(gegl_operation_get_key("vex:blenvex", "gimp:menu-label"), "Blenvex");
  // GIMP's dialog offers the entire layer as input only to such operations.
  EXPECT_STREQ(gegl_operation_get_key("vex:blenvex", "position-dependent"), "true");
  // One property, edges: repeat (the default) or wrap, by those nicks.
  guint n = 0;
  GParamSpec **props = gegl_operation_list_properties("vex:blenvex", &n);
  ASSERT_EQ(n, 1u);
  GParamSpec *edges = props[0];
  g_free(props);
  EXPECT_STREQ(g_param_spec_get_name(edges), "edges");
  EXPECT_STREQ(g_param_spec_get_nick(edges), "Edges");
  ASSERT_TRUE(G_IS_PARAM_SPEC_ENUM(edges));
  GEnumClass *values = G_PARAM_SPEC_ENUM(edges)->enum_class;
  ASSERT_EQ(values->n_values, 2u);
  const GEnumValue *repeat = g_enum_get_value_by_nick(values, "repeat");
  const GEnumValue *wrap = g_enum_get_value_by_nick(values, "wrap");
  ASSERT_NE(repeat, nullptr);
  ASSERT_NE(wrap, nullptr);
  EXPECT_STREQ(repeat->value_name, "Repeat edge pixels");
  EXPECT_STREQ(wrap->value_name, "Wrap around (tile)");
  EXPECT_EQ(G_PARAM_SPEC_ENUM(edges)->default_value, repeat->value);
}

// The module binds its text domain, when GEGL registers it, to the folder of
// catalogues beside its own file, wherever that was loaded from; unbound,
// gettext would look in the system's folder.
TEST(BlenvexGegl, BindsItsCataloguesBesideTheModule) {
  ASSERT_TRUE(gegl_has_operation("vex:blenvex"));
  const char *bound = bindtextdomain("metrivex-blenvex", nullptr);
  ASSERT_NE(bound, nullptr);
  gchar *got = g_canonicalize_filename(bound, nullptr);
  gchar *want = g_canonicalize_filename(BLENVEX_GEGL_MODULE_DIR "/vex-blenvex-locale", nullptr);
  EXPECT_STREQ(got, want);
  g_free(got);
  g_free(want);
}

// Every channel type in every layout, each TRC in turn, in the input's own
// format, on an image that spans several tiles (GEGL's are 128x64) and
// chunks, at an origin off zero.
TEST(BlenvexGegl, EqualsThePlainRuleInEveryTypeAndLayout) {
  const char *models[4][3] = {{"Y", "Y'", "Y~"},
                              {"YA", "Y'A", "Y~A"},
                              {"RGB", "R'G'B'", "R~G~B~"},
                              {"RGBA", "R'G'B'A", "R~G~B~A"}};
  const GeglRectangle extent = {-7, 3, 139, 71};
  unsigned seed = 1;
  for (T t : kTypes)
    for (int layout = 0; layout < 4; ++layout) {
      const std::string model = models[layout][seed % 3];
      check_any({model + " " + type_name(t), model, t}, extent, seed++);
    }
}

// A premultiplied input is worked on in the straight format of its model,
// type and TRC; another colour model in R'G'B'(A) of its own type (float
// when the rule has no form for it).
TEST(BlenvexGegl, TakesPremultipliedAndOtherModelsInAStraightFormat) {
  const Case cases[] = {
      {"RaGaBaA float", "RGBA", T::kFloat},
      {"R'aG'aB'aA u16", "R'G'B'A", T::kU16},
      {"R~aG~aB~aA double", "R~G~B~A", T::kDouble},
      {"Y'aA u8", "Y'A", T::kU8},
      {"Y~aA double", "Y~A", T::kDouble},
      {"CIE Lab alpha float", "R'G'B'A", T::kFloat},
      {"CIE Lab float", "R'G'B'", T::kFloat},
      // babl's Lab u16 has types of its own (L and ab), not u16.
      {"CIE Lab u16", "R'G'B'", T::kFloat},
  };
  unsigned seed = 100;
  for (const Case &c : cases) check_any(c, {0, 0, 67, 45}, seed++);
}

// Sizes down to one pixel, single rows and columns, and sizes just past the
// tile size, at origins on and off zero.
TEST(BlenvexGegl, HandlesOddSizesAndOrigins) {
  const Case cases[] = {{"R'G'B'A u8", "R'G'B'A", T::kU8},
                        {"Y'A u16", "Y'A", T::kU16},
                        {"RGBA double", "RGBA", T::kDouble},
                        {"RGB half", "RGB", T::kHalf}};
  const int sizes[][2] = {{1, 1}, {1, 19}, {23, 1}, {2, 3}, {129, 65}, {257, 131}};
  const int origins[][2] = {{0, 0}, {-5, 9}};
  unsigned seed = 200;
  for (const Case &c : cases)
    for (const auto &s : sizes)
      for (const auto &o : origins) check_any(c, {o[0], o[1], s[0], s[1]}, seed++);
}

// Behind a crop the operation sees only the crop: the crop's edge pixels
// repeat beyond it, the pixels around it never count. This is what GIMP
// does with a selection, handing the filter only its bounding box.
TEST(BlenvexGegl, RepeatsTheEdgesOfACroppedInput) {
  const GeglRectangle extent = {0, 0, 90, 70};
  const GeglRectangle crops[] = {{7, 5, 31, 20}, {0, 0, 1, 70}, {40, 3, 50, 1}, {13, 64, 77, 6}};
  unsigned seed = 300;
  for (const GeglRectangle &crop : crops) {
    check_any({"R'G'B'A u8", "R'G'B'A", T::kU8}, extent, seed++, &crop);
    check_any({"YA float", "YA", T::kFloat}, extent, seed++, &crop);
  }
}

// GIMP's canvas asks for reduced mipmap levels when zoomed out: a flat
// picture, which the rule leaves as it is, must come out flat there too
// (nothing left unwritten, nothing read from outside).
TEST(BlenvexGegl, RendersAtAReducedLevel) {
  const GeglRectangle extent = {0, 0, 200, 150};
  GeglBuffer *in = gegl_buffer_new(&extent, babl_format("R'G'B'A u16"));
  const std::uint16_t colour[4] = {1000, 20000, 65535, 40000};
  gegl_buffer_set_color_from_pixel(in, &extent, colour, babl_format("R'G'B'A u16"));
  GeglNode *graph = gegl_node_new();
  GeglNode *src =
      gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", in, nullptr);
  GeglNode *op = gegl_node_new_child(graph, "operation", "vex:blenvex", nullptr);
  gegl_node_link(src, op);
  const GeglRectangle half = {0, 0, 100, 75};
  std::vector<std::uint16_t> got(static_cast<std::size_t>(half.width) * half.height * 4, 7);
  gegl_node_blit(op, 0.5, &half, babl_format("R'G'B'A u16"), got.data(), GEGL_AUTO_ROWSTRIDE,
                 GEGL_BLIT_DEFAULT);
  int bad = 0;
  for (std::size_t p = 0; p < got.size(); p += 4) bad += std::memcmp(&got[p], colour, 8) != 0;
  EXPECT_EQ(bad, 0);
  g_object_unref(graph);
  g_object_unref(in);
}

// With edges=wrap, every channel type and layout, at sizes down to one pixel
// (which wraps onto itself), single rows and columns, and past the tile
// size, at origins on and off zero.
TEST(BlenvexGeglWrap, EqualsThePlainRuleOnTheFramedImage) {
  const char *models[4] = {"Y'", "YA", "R'G'B'", "R'G'B'A"};
  const GeglRectangle extents[] = {
      {0, 0, 1, 1}, {-3, 4, 1, 17}, {5, -2, 21, 1}, {0, 0, 2, 2}, {-7, 3, 139, 71}};
  unsigned seed = 500;
  for (T t : kTypes) {
    // Random pictures with alpha are sometimes mostly transparent, which the
    // rule leaves alone: each type must have had work somewhere.
    bool changed = false;
    for (const char *model : models)
      for (const GeglRectangle &e : extents)
        changed |= check_any({std::string(model) + " " + type_name(t), model, t}, e, seed++,
                             nullptr, true);
    EXPECT_TRUE(changed) << type_name(t) << ": the rule changed no pixel";
  }
}

// Behind a crop the operation sees only the crop, so it wraps the crop's
// edges onto each other; the pixels around it never count.
TEST(BlenvexGeglWrap, WrapsTheEdgesOfACroppedInput) {
  const GeglRectangle extent = {0, 0, 90, 70};
  const GeglRectangle crops[] = {{7, 5, 31, 20}, {0, 0, 1, 70}, {40, 3, 50, 1}};
  unsigned seed = 600;
  for (const GeglRectangle &crop : crops)
    check_any({"R'G'B'A u8", "R'G'B'A", T::kU8}, extent, seed++, &crop, true);
}

// The strong check of a tile: nine copies of it side by side smoothed with
// the edges repeated, cut back to the middle copy, equal the tile smoothed
// with wrap; and the wrapped tile differs from the plain one (the fixture
// has work at its edges).
TEST(BlenvexGeglWrap, EqualsTheMiddleOfNineCopies) {
  const Case cases[] = {{"R'G'B'A u8", "R'G'B'A", T::kU8},
                        {"Y' u16", "Y'", T::kU16},
                        {"RGBA float", "RGBA", T::kFloat}};
  const int sizes[][2] = {{16, 16}, {33, 7}, {1, 5}};
  unsigned seed = 700;
  for (const Case &c : cases)
    for (const auto &s : sizes) {
      const int w = s[0], h = s[1];
      const Babl *value_format = babl_format(value_name(c).c_str());
      const int bpp = babl_format_get_bytes_per_pixel(value_format);
      const int channels = babl_format_get_n_components(value_format);
      std::vector<std::uint8_t> tile(static_cast<std::size_t>(w) * h * bpp);
      if (c.type == T::kU8) {
        const auto p = make_picture<std::uint8_t>(w, h, channels, false, false, seed++);
        std::memcpy(tile.data(), p.data(), tile.size());
      } else if (c.type == T::kU16) {
        const auto p = make_picture<std::uint16_t>(w, h, channels, false, false, seed++);
        std::memcpy(tile.data(), p.data(), tile.size());
      } else {
        const auto p = make_picture<float>(w, h, channels, false, false, seed++);
        std::memcpy(tile.data(), p.data(), tile.size());
      }
      std::vector<std::uint8_t> grid(tile.size() * 9);
      for (int y = 0; y < 3 * h; ++y)
        for (int x = 0; x < 3 * w; ++x)
          std::memcpy(&grid[(std::size_t(y) * 3 * w + x) * bpp],
                      &tile[(std::size_t(y % h) * w + x % w) * bpp], bpp);
      const GeglRectangle middle = {w, h, w, h};
      const Rendered nine = render(c, {0, 0, 3 * w, 3 * h}, grid);
      const Rendered wrapped = render(c, {w, h, w, h}, tile, nullptr, "wrap");
      const Rendered plain = render(c, {w, h, w, h}, tile);
      std::vector<std::uint8_t> cut;
      for (int y = middle.y; y < middle.y + h; ++y)
        cut.insert(cut.end(), nine.output.begin() + (std::size_t(y) * 3 * w + w) * bpp,
                   nine.output.begin() + (std::size_t(y) * 3 * w + 2 * w) * bpp);
      const std::string what = describe(c, w, h);
      EXPECT_EQ(mismatches(cut, wrapped.output, w, bpp, what + " wrapped against nine copies"), 0);
      if (w >= 16) {
        EXPECT_NE(plain.output, wrapped.output) << what << ": no pixel at the edges changed";
      }
    }
}

// At a reduced mipmap level with wrap, a flat picture stays flat: the
// loop abyss is taken at the level's scale too.
TEST(BlenvexGeglWrap, RendersAtAReducedLevel) {
  const GeglRectangle extent = {0, 0, 200, 150};
  GeglBuffer *in = gegl_buffer_new(&extent, babl_format("R'G'B'A u8"));
  const std::uint8_t colour[4] = {10, 200, 255, 40};
  gegl_buffer_set_color_from_pixel(in, &extent, colour, babl_format("R'G'B'A u8"));
  GeglNode *graph = gegl_node_new();
  GeglNode *src =
      gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", in, nullptr);
  GeglNode *op = gegl_node_new_child(graph, "operation", "vex:blenvex", nullptr);
  set_edges(op, "wrap");
  gegl_node_link(src, op);
  const GeglRectangle half = {0, 0, 100, 75};
  std::vector<std::uint8_t> got(static_cast<std::size_t>(half.width) * half.height * 4, 7);
  gegl_node_blit(op, 0.5, &half, babl_format("R'G'B'A u8"), got.data(), GEGL_AUTO_ROWSTRIDE,
                 GEGL_BLIT_DEFAULT);
  int bad = 0;
  for (std::size_t p = 0; p < got.size(); p += 4) bad += std::memcmp(&got[p], colour, 4) != 0;
  EXPECT_EQ(bad, 0);
  g_object_unref(graph);
  g_object_unref(in);
}

}  // namespace
