// SPDX-License-Identifier: GPL-3.0-or-later
// The direct engine's image side: see image_io.h.
//
// Reading: libvips sniffs the content; only its PNG, JPEG, TIFF, WebP, GIF
// and PNM loaders are used, always with sequential access, so a file is
// decoded once from top to bottom in strips. The pixels are what GIMP's own
// loaders give for such files before the GIMP route smooths or measures
// them: palette images expanded to RGB (RGBA when the palette has
// transparency), grey with a transparent value as grey+alpha, the colour
// bytes under full transparency kept.
//
// A damaged file does not always fail to load: libvips fills the rows it
// could not read and goes on. So after the pixels have gone through, the
// image's "kill" flag and the error buffer are checked as well; a worker
// process handles one file at a time, so the error buffer is that file's.
#include "batch_engine/image_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "batch_engine/output_file.h"
#include "edge_smooth/core/pixel_rule.h"

namespace {

// Loaders the engine reads with, by libvips's operation name less
// "_source", and the name of the format for messages.
struct Loader {
  const char *operation;
  const char *format;
};
constexpr Loader kLoaders[] = {
    {"pngload_source", "PNG"},   {"jpegload_source", "JPEG"}, {"tiffload_source", "TIFF"},
    {"webpload_source", "WebP"}, {"gifload_source", "GIF"},   {"ppmload_source", "PNM"},
};

// Extensions of files that GIMP reads and libvips (without the loaders it
// does not trust) does not.
constexpr const char *kGimpOnly[] = {
    "xcf", "xcfgz", "xcfbz2", "xcfxz", "bmp", "ico", "cur", "tga", "psd", "pcx", "xpm",
    "xwd", "sgi",   "rgb",    "ora",   "dds", "pat", "gbr", "gih", "fli", "flc",
};

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// The extension of a file name, without the dot, in lower case; for a
// compressed XCF ("a.xcf.gz") the two parts run together ("xcfgz").
std::string extension(const std::string &name) {
  const std::size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string ext = lower(base.substr(dot + 1));
  if (ext == "gz" || ext == "bz2" || ext == "xz") {
    const std::string rest = base.substr(0, dot);
    const std::size_t dot2 = rest.rfind('.');
    if (dot2 != std::string::npos && lower(rest.substr(dot2 + 1)) == "xcf") return "xcf" + ext;
  }
  return ext;
}

// The first line of libvips's error buffer, without its trailing blanks, or
// `fallback` when the buffer is empty.
std::string vips_reason(const char *fallback) {
  std::string text = vips_error_buffer();
  vips_error_clear();
  const std::size_t nl = text.find('\n');
  if (nl != std::string::npos) text.resize(nl);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text.empty() ? fallback : text;
}

// Warnings libvips logs while it reads ("not enough data", "error in
// tile"): kept per pass as further evidence of a damaged file.
std::mutex g_warning_lock;
std::string g_warning;
bool g_verbose_warnings = false;

void on_vips_warning(const gchar *, GLogLevelFlags, const gchar *message, gpointer) {
  std::lock_guard<std::mutex> hold(g_warning_lock);
  if (g_warning.empty() && message) g_warning = message;
  if (g_verbose_warnings && message) std::fprintf(stderr, "libvips: %s\n", message);
}

void begin_pass() {
  vips_error_clear();
  std::lock_guard<std::mutex> hold(g_warning_lock);
  g_warning.clear();
}

// What went wrong with an input that could not be read whole: the first
// error libvips gave, else the first warning it logged.
std::string damage_reason() {
  std::string detail = vips_reason("");
  if (detail.empty()) {
    std::lock_guard<std::mutex> hold(g_warning_lock);
    detail = g_warning;
  }
  return detail.empty() ? "the file is damaged or cut short"
                        : "the file is damaged or cut short (" + detail + ")";
}

// True when the input turned out damaged while its pixels were read; `why`
// then says how.
bool damaged(const Opened &in, std::string *why) {
  const bool killed = vips_image_iskilled(in.image.get_image());
  const char *errors = vips_error_buffer();
  if (!killed && (errors == nullptr || *errors == '\0')) return false;
  *why = damage_reason();
  return true;
}

bool starts_with(const unsigned char *p, std::size_t n, const char *magic) {
  const std::size_t m = std::strlen(magic);
  return n >= m && std::memcmp(p, magic, m) == 0;
}

// The format a file's first bytes announce, for the message about a file
// that none of the loaders accepts.
const char *format_by_signature(const unsigned char *p, std::size_t n) {
  if (starts_with(p, n, "\x89PNG\r\n\x1a\n")) return "PNG";
  if (starts_with(p, n, "\xff\xd8\xff")) return "JPEG";
  static const unsigned char kTiffLe[4] = {'I', 'I', 42, 0}, kTiffBe[4] = {'M', 'M', 0, 42};
  if (n >= 4 && (std::memcmp(p, kTiffLe, 4) == 0 || std::memcmp(p, kTiffBe, 4) == 0)) return "TIFF";
  if (starts_with(p, n, "GIF8")) return "GIF";
  if (starts_with(p, n, "RIFF") && n >= 12 && std::memcmp(p + 8, "WEBP", 4) == 0) return "WebP";
  return nullptr;
}

// Whether the last bytes of a file (`tail`) hold the end marker its format
// closes with: PNG's IEND chunk, JPEG's EOI. libvips reads a PNG cut off
// after its last pixel row, or just before its end chunk, without a word;
// the plug-ins' GIMP route does the same with any cut PNG, while here such a
// file fails.
bool ends_whole(const char *operation, const std::string &tail) {
  static const char kIend[] = "\0\0\0\0IEND\xae\x42\x60\x82";
  if (std::strcmp(operation, "pngload_source") == 0)
    return tail.find(std::string(kIend, sizeof kIend - 1)) != std::string::npos;
  if (std::strcmp(operation, "jpegload_source") == 0)
    return tail.find("\xff\xd9") != std::string::npos;
  return true;
}

constexpr std::size_t kTailBytes = 4096;

// Whether a GIF of this many pixels cannot be held in `bytes` bytes of
// file. libvips decodes a GIF frame whole, into a buffer of 4 bytes a pixel
// of the size its header announces, before the first row is read: a few
// bytes announcing a frame of 30000 x 50000 would take 6 GB, then fail.
// The GIF's LZW codes are at least 3 bits long and each stands for at most
// 4096 pixels, so a file holds no more than bytes * 8 / 3 * 4096 pixels; a
// header that announces more cannot be followed by its picture. (A length
// libvips does not know, -1, rules nothing out.)
bool gif_cannot_hold(const VipsImage *im, gint64 bytes) {
  if (bytes < 0) return false;
  const double pixels = static_cast<double>(im->Xsize) * static_cast<double>(im->Ysize);
  return pixels > static_cast<double>(bytes) * 8 / 3 * 4096;
}

// Opens the image in `source` for one sequential pass and sorts it into a
// verdict. `tail` holds the last bytes of the file.
Opened open_source(vips::VSource source, const std::string &name, const std::string &tail) {
  Opened o;
  const char *op_class = vips_foreign_find_load_source(source.get_source());
  const char *op = op_class ? vips_nickname_find(g_type_from_name(op_class)) : nullptr;
  if (op == nullptr) {
    vips_error_clear();
    unsigned char *head = nullptr;
    const gint64 n = vips_source_sniff_at_most(source.get_source(), &head, 16);
    const std::string ext = extension(name);
    if (n > 0 && starts_with(head, static_cast<std::size_t>(n), "gimp xcf ")) {
      o.verdict = Verdict::kGimp;
      o.reason = "an XCF file, which libvips cannot read";
    } else if (n == 0) {
      o.reason = "the file is empty";
    } else if (const char *format = format_by_signature(head, static_cast<std::size_t>(n))) {
      o.reason =
          std::string("a ") + format + " file that libvips cannot read: damaged or cut short";
    } else if (std::find(std::begin(kGimpOnly), std::end(kGimpOnly), ext) != std::end(kGimpOnly)) {
      o.verdict = Verdict::kGimp;
      o.reason = "a ." + ext + " file, which libvips cannot read";
    } else {
      o.reason = "not an image file of any kind libvips knows";
    }
    return o;
  }
  const Loader *loader = nullptr;
  for (const Loader &l : kLoaders)
    if (std::strcmp(l.operation, op) == 0) loader = &l;
  if (loader == nullptr) {
    std::string kind = op;
    kind = kind.substr(0, kind.find("load"));
    o.verdict = Verdict::kGimp;
    o.reason = "a file of a kind (" + kind + ") the direct engine does not read";
    return o;
  }

  if (!ends_whole(op, tail)) {
    o.reason =
        std::string("the file is cut short: the ") + loader->format + " data stops before its end";
    return o;
  }
  try {
    o.image = vips::VImage::new_from_source(source, "",
                                            vips::VImage::option()
                                                ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                                ->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
  } catch (const vips::VError &) {
    o.reason = vips_reason("libvips cannot read it");
    return o;
  }
  const VipsImage *im = o.image.get_image();
  const int pages = vips_image_get_n_pages(const_cast<VipsImage *>(im));
  const VipsBandFormat format = im->BandFmt;
  const int bands = im->Bands;
  if (std::strcmp(op, "gifload_source") == 0 &&
      gif_cannot_hold(im, vips_source_length(source.get_source()))) {
    o.reason = "a GIF file whose header announces " + std::to_string(im->Xsize) + " x " +
               std::to_string(im->Ysize) + " pixels, more than its " +
               std::to_string(vips_source_length(source.get_source())) + " bytes can hold: damaged";
  } else if (pages > 1) {
    o.verdict = Verdict::kGimp;
    o.reason = "a " + std::string(loader->format) + " file of " + std::to_string(pages) +
               " pages or frames, which GIMP loads as layers and merges";
  } else if (format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT &&
             format != VIPS_FORMAT_UINT && format != VIPS_FORMAT_FLOAT &&
             format != VIPS_FORMAT_DOUBLE) {
    o.verdict = Verdict::kRefused;
    o.reason = std::string("samples of type ") + vips_enum_nick(VIPS_TYPE_BAND_FORMAT, format);
  } else if (im->Type == VIPS_INTERPRETATION_CMYK || bands < 1 || bands > 4) {
    o.verdict = Verdict::kGimp;
    o.reason = im->Type == VIPS_INTERPRETATION_CMYK
                   ? "CMYK, which GIMP converts to RGB"
                   : std::to_string(bands) + " channels, which GIMP loads as layer and channels";
  } else {
    o.verdict = Verdict::kDirect;
    o.bands = bands;
    o.has_alpha = bands == 2 || bands == 4;
    o.type = format == VIPS_FORMAT_UCHAR    ? ChannelType::kU8
             : format == VIPS_FORMAT_USHORT ? ChannelType::kU16
             : format == VIPS_FORMAT_UINT   ? ChannelType::kU32
             : format == VIPS_FORMAT_FLOAT  ? ChannelType::kFloat
                                            : ChannelType::kDouble;
    o.pixel_bytes = bands * channel_bytes(o.type);
  }
  return o;
}

// ---------------------------------------------------------------------------
// Smoothing as a libvips stage: each request for a rectangle of output
// prepares the input one pixel wider on every side (clamped to the image),
// lays each row out as the row functions want it (the pads and the rows
// above and below as edge_source has them: the edge pixels repeated, or
// wrapped round from the opposite edge), and smooths the rows in place into
// the output region. Wrapped columns need whole rows, which the strips are
// anyway; wrapped rows need the last row before the first, so the image is
// then read into memory whole first.

struct SmoothStage {
  SmoothRowFn row = nullptr;
  int bpp = 0;
  Edges edges;
  vips::VImage whole;                     // the input in memory, when rows wrap
  std::atomic<bool> input_failed{false};  // a read of the input failed
};

struct SmoothSeq {
  VipsRegion *in = nullptr;
  std::vector<std::uint8_t> rows;  // three padded rows of the image's width
};

void *smooth_start(VipsImage *out, void *a, void *) {
  VipsImage *in = static_cast<VipsImage *>(a);
  auto *seq = new SmoothSeq;
  seq->in = vips_region_new(in);
  seq->rows.assign(3 * padded_row_bytes(in->Xsize, VIPS_IMAGE_SIZEOF_PEL(in)), 0);
  (void)out;
  return seq;
}

int smooth_stop(void *vseq, void *, void *) {
  auto *seq = static_cast<SmoothSeq *>(vseq);
  g_object_unref(seq->in);
  delete seq;
  return 0;
}

int smooth_generate(VipsRegion *out, void *vseq, void *a, void *b, gboolean *) {
  auto *seq = static_cast<SmoothSeq *>(vseq);
  const VipsImage *in = static_cast<VipsImage *>(a);
  SmoothStage &stage = *static_cast<SmoothStage *>(b);
  const VipsRect r = out->valid;
  const int width = in->Xsize, height = in->Ysize, bpp = stage.bpp;
  const Edges edges = stage.edges;
  const bool wrap_x = edges.columns == EdgeMode::kWrap, wrap_y = edges.rows == EdgeMode::kWrap;
  const int left = wrap_x ? 0 : std::max(r.left - 1, 0);
  const int right = wrap_x ? width : std::min(r.left + r.width + 1, width);
  const int top = wrap_y ? 0 : std::max(r.top - 1, 0);
  const int bottom = wrap_y ? height : std::min(r.top + r.height + 1, height);
  VipsRect need = {left, top, right - left, bottom - top};
  if (vips_region_prepare(seq->in, &need)) {
    stage.input_failed = true;
    return -1;
  }

  // Padded index i of a row stands for column r.left - 1 + i.
  const std::size_t stride = padded_row_bytes(r.width, bpp);
  const std::size_t span = static_cast<std::size_t>(r.width) * bpp;
  const int left_pad = edge_source(r.left - 1, width, edges.columns);
  const int right_pad = edge_source(r.left + r.width, width, edges.columns);
  auto lay_out = [&](std::uint8_t *dst, int y) {
    std::memcpy(dst + bpp, VIPS_REGION_ADDR(seq->in, r.left, y), span);
    std::memcpy(dst, VIPS_REGION_ADDR(seq->in, left_pad, y), bpp);
    std::memcpy(dst + span + bpp, VIPS_REGION_ADDR(seq->in, right_pad, y), bpp);
  };
  std::uint8_t *above = seq->rows.data();
  std::uint8_t *current = above + stride;
  std::uint8_t *below = current + stride;
  lay_out(above, edge_source(r.top - 1, height, edges.rows));
  lay_out(current, r.top);
  for (int y = r.top; y < r.top + r.height; ++y) {
    lay_out(below, edge_source(y + 1, height, edges.rows));
    stage.row(above, current, below, 0, r.width, VIPS_REGION_ADDR(out, r.left, y));
    std::uint8_t *spare = above;
    above = current;
    current = below;
    below = spare;
  }
  return 0;
}

// The smoothed image of `in`, as a libvips image computed on demand, with
// the stage's edges.
vips::VImage smoothed(const Opened &in, SmoothStage *stage) {
  stage->bpp = in.pixel_bytes;
  stage->row = select_smooth_row_for(in.type, in.bands, in.has_alpha);
  if (stage->row == nullptr) {
    vips_error("vex-engine", "no pixel rule for this layout");
    throw vips::VError();
  }
  VipsImage *src = in.image.get_image();
  if (stage->edges.rows == EdgeMode::kWrap) {
    stage->whole = in.image.copy_memory();
    src = stage->whole.get_image();
  }
  VipsImage *out = vips_image_new();
  if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_FATSTRIP, src, nullptr) ||
      vips_image_generate(out, smooth_start, smooth_generate, smooth_stop, src, stage)) {
    g_object_unref(out);
    throw vips::VError();
  }
  return vips::VImage(out);
}

// Save options per output format: lossless where the format allows it, and
// GIMP's own defaults for the lossy ones.
vips::VOption *save_options(const std::string &ext) {
  vips::VOption *o = vips::VImage::option();
  if (ext == "png") {
    // Level 4 without row filters: on pixel art and two-colour noise about
    // as small as the default level 6 with filters, in a third of the time
    // on noise (bench/README.md).
    o->set("compression", 4)->set("filter", VIPS_FOREIGN_PNG_FILTER_NONE);
  } else if (ext == "webp") {
    o->set("lossless", true);
  } else if (ext == "jpg" || ext == "jpeg" || ext == "jpe") {
    o->set("Q", 90);
  } else if (ext == "gif") {
    o->set("dither", 0.0);
  }
  return o;
}

// libvips writes a result through a custom target into an OutputFile, so
// that a failed write keeps the system's errno (libvips's own file target
// says only "write error"). TIFF goes back over what it wrote: read and
// seek work on the file too.
gint64 target_write(VipsTargetCustom *, const void *data, gint64 length, gpointer user) {
  auto *out = static_cast<OutputFile *>(user);
  if (length < 0 || !output_write(out, data, static_cast<std::size_t>(length))) return -1;
  return length;
}

gint64 target_read(VipsTargetCustom *, void *data, gint64 length, gpointer user) {
  auto *out = static_cast<OutputFile *>(user);
  ssize_t n;
  do n = read(out->fd, data, static_cast<std::size_t>(length));
  while (n < 0 && errno == EINTR);
  return n;
}

gint64 target_seek(VipsTargetCustom *, gint64 offset, int whence, gpointer user) {
  auto *out = static_cast<OutputFile *>(user);
  return lseek(out->fd, static_cast<off_t>(offset), whence);
}

int target_end(VipsTargetCustom *, gpointer) { return 0; }

vips::VTarget target_into(OutputFile *out) {
  VipsTargetCustom *t = vips_target_custom_new();
  g_signal_connect(t, "write", G_CALLBACK(target_write), out);
  g_signal_connect(t, "read", G_CALLBACK(target_read), out);
  g_signal_connect(t, "seek", G_CALLBACK(target_seek), out);
  g_signal_connect(t, "end", G_CALLBACK(target_end), out);
  return vips::VTarget(VIPS_TARGET(t));
}

}  // namespace

bool engine_init(const char *argv0, int threads) {
  if (VIPS_INIT(argv0)) return false;
  vips_cache_set_max(0);
  vips_cache_set_max_mem(0);
  vips_cache_set_max_files(0);
  vips_concurrency_set(std::max(threads, 1));
  // Loaders and savers libvips marks untrusted (ImageMagick's among them)
  // are never used.
  vips_block_untrusted_set(TRUE);
  g_verbose_warnings = g_getenv("VEX_ENGINE_WARNINGS") != nullptr;
  g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, on_vips_warning, nullptr);
  return true;
}

Opened open_file(const std::string &path) {
  begin_pass();
  std::string tail;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t at = st.st_size > static_cast<off_t>(kTailBytes)
                         ? st.st_size - static_cast<off_t>(kTailBytes)
                         : 0;
    tail.resize(static_cast<std::size_t>(st.st_size - at));
    const ssize_t n = pread(fd, tail.data(), tail.size(), at);
    tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  if (fd >= 0) close(fd);
  try {
    return open_source(vips::VSource::new_from_file(path.c_str()), path, tail);
  } catch (const vips::VError &) {
    Opened o;
    o.reason = vips_reason("cannot open the file");
    return o;
  }
}

Opened open_memory(const void *data, std::size_t size, const std::string &name) {
  begin_pass();
  try {
    const std::size_t keep = std::min(size, kTailBytes);
    const std::string tail(static_cast<const char *>(data) + (size - keep), keep);
    return open_source(vips::VSource::new_from_memory(data, size), name, tail);
  } catch (const vips::VError &) {
    Opened o;
    o.reason = vips_reason("cannot read the bytes");
    return o;
  }
}

bool can_write(const std::string &name, std::string *why) {
  const std::string ext = extension(name);
  static const char *const kWritten[] = {"png", "webp", "tif", "tiff", "jpg", "jpeg",
                                         "jpe", "gif",  "ppm", "pgm",  "pbm", "pnm"};
  if (std::find_if(std::begin(kWritten), std::end(kWritten),
                   [&](const char *e) { return ext == e; }) != std::end(kWritten))
    return true;
  *why = "the direct engine does not write ." + ext + " files";
  return false;
}

bool smooth_to_file(const Opened &in, const std::string &dest, Edges edges, std::string *stage,
                    std::string *why) {
  *stage = "write";
  const std::string ext = extension(dest);
  OutputFile out;
  if (!output_open(&out, dest, why)) return false;

  bool written = false;
  SmoothStage s;
  s.edges = edges;
  try {
    vips::VImage image = smoothed(in, &s);
    vips::VTarget target = target_into(&out);
    image.write_to_target(("." + ext).c_str(), target, save_options(ext));
    written = true;
  } catch (const vips::VError &) {
  }
  // A failed write is the output's fault, whatever libvips then says about
  // the pipeline it stopped.
  if (out.error != 0) {
    *why = std::strerror(out.error);
    output_discard(&out);
    return false;
  }
  std::string damage;
  if (s.input_failed || damaged(in, &damage)) {
    // The input could not be read whole: its fault, not the output's.
    *stage = "load";
    output_discard(&out);
    *why = damage.empty() ? damage_reason() : damage;
    return false;
  }
  if (!written) {
    *stage = "save";
    *why = vips_reason("libvips could not write it");
    output_discard(&out);
    return false;
  }
  return output_commit(&out, why);
}

bool smooth_to_memory(const Opened &in, const char *suffix, Edges edges, std::string *bytes,
                      std::string *why) {
  try {
    SmoothStage s;
    s.edges = edges;
    vips::VImage out = smoothed(in, &s);
    vips::VTarget target = vips::VTarget::new_to_memory();
    out.write_to_target(suffix, target, save_options(extension(suffix)));
    VipsBlob *blob = nullptr;
    g_object_get(target.get_target(), "blob", &blob, nullptr);
    if (blob) {
      std::size_t n = 0;
      const void *p = vips_blob_get(blob, &n);
      bytes->assign(static_cast<const char *>(p), n);
      vips_area_unref(VIPS_AREA(blob));
    }
  } catch (const vips::VError &) {
    *why = vips_reason("libvips could not write it");
    return false;
  }
  return !damaged(in, why);
}

bool input_damaged(const Opened &in, std::string *why) { return damaged(in, why); }
