// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the direct engine's reading of image files, any bytes. The
// same bytes go through both of its ways in: open_file on a file holding
// them, and open_memory; they must come to the same verdict, and for an
// image the engine reads, to the same size, channels and precision and the
// same count of black pixels, measured as metrivex-area measures
// (measure_colours). Then every pixel is read again, measured for two
// colours with their regions under a tolerance, and smoothed into a PNG
// twice (the edges repeated, then wrapped), as the commands do. libvips is
// not built with the sanitizers, so what they watch is the engine's own
// code; a crash anywhere is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch_engine/image_io.h"
#include "batch_engine/measure.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string folder;  // a private temporary folder for the input file
std::string path;

void remove_folder() {
  unlink(path.c_str());
  rmdir(folder.c_str());
}

// The black pixels of `in`, measured as metrivex-area does; false when the
// engine does not read it whole.
bool count_black(const Opened &in, std::int64_t *count, std::string *why) {
  std::vector<ColourMeasure> measures;
  if (!measure_colours(in, {Rgb{0, 0, 0}}, false, MeasureRule{}, &measures, why)) return false;
  *count = measures.at(0).pixels;
  return true;
}

// Each pixel again, once per pass the sequential read allows: measured for
// two colours with their regions, near enough and of two pixels or more,
// then smoothed twice.
void read_again(const std::uint8_t *data, std::size_t size) {
  std::string why;
  Opened in = open_memory(data, size, "input");
  if (in.verdict != Verdict::kDirect) return;
  std::vector<ColourMeasure> measures;
  const MeasureRule rule{10, 2};
  if (measure_colours(in, {Rgb{0, 0, 0}, Rgb{255, 255, 255}}, true, rule, &measures, &why)) {
    const std::int64_t pixels = static_cast<std::int64_t>(in.image.width()) * in.image.height();
    std::int64_t in_regions = 0;
    for (const ColourMeasure &m : measures)
      for (const RegionStats &r : m.regions) in_regions += r.pixels;
    FUZZ_CHECK(measures.size() == 2 && measures[0].pixels + measures[1].pixels <= pixels &&
                   in_regions == measures[0].pixels + measures[1].pixels,
               "two colours: %lld and %lld pixels, %lld in their regions, of %lld",
               static_cast<long long>(measures[0].pixels),
               static_cast<long long>(measures[1].pixels), static_cast<long long>(in_regions),
               static_cast<long long>(pixels));
  }
  std::string png;
  Opened again = open_memory(data, size, "input");
  if (again.verdict != Verdict::kDirect) return;
  smooth_to_memory(again, ".png", Edges(), &png, &why);
  Opened tile = open_memory(data, size, "input");
  if (tile.verdict != Verdict::kDirect) return;
  smooth_to_memory(tile, ".png", Edges{EdgeMode::kWrap, EdgeMode::kWrap}, &png, &why);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  (void)argc;
  FUZZ_CHECK(engine_init((*argv)[0], 1), "libvips did not start");
  const char *tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/engine-fuzz.XXXXXX";
  FUZZ_CHECK(mkdtemp(tmpl.data()) != nullptr, "cannot make a folder in %s", tmpl.c_str());
  folder = tmpl;
  // No extension: the verdict must come from the bytes, as for memory.
  path = folder + "/input";
  std::atexit(remove_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr, "cannot write %s", path.c_str());
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size, "short write");
  std::fclose(f);

  {
    Opened from_file = open_file(path);
    std::int64_t file_count = -1;
    std::string file_why;
    const bool file_read =
        from_file.verdict == Verdict::kDirect && count_black(from_file, &file_count, &file_why);

    Opened from_memory = open_memory(data, size, "input");
    FUZZ_CHECK(from_file.verdict == from_memory.verdict,
               "%zu bytes: verdict %d from the file (%s), %d from memory (%s)", size,
               static_cast<int>(from_file.verdict), from_file.reason.c_str(),
               static_cast<int>(from_memory.verdict), from_memory.reason.c_str());
    if (from_memory.verdict == Verdict::kDirect) {
      FUZZ_CHECK(from_file.bands == from_memory.bands &&
                     from_file.has_alpha == from_memory.has_alpha &&
                     from_file.type == from_memory.type &&
                     from_file.pixel_bytes == from_memory.pixel_bytes,
                 "the file and memory routes see different pixel layouts");
      FUZZ_CHECK(from_memory.bands >= 1 && from_memory.bands <= 4 &&
                     from_memory.has_alpha == (from_memory.bands == 2 || from_memory.bands == 4) &&
                     from_memory.pixel_bytes == from_memory.bands * channel_bytes(from_memory.type),
                 "an image of %d bands, alpha %d, %d bytes a pixel", from_memory.bands,
                 from_memory.has_alpha, from_memory.pixel_bytes);
      FUZZ_CHECK(from_file.image.width() == from_memory.image.width() &&
                     from_file.image.height() == from_memory.image.height(),
                 "sizes differ: %dx%d from the file, %dx%d from memory", from_file.image.width(),
                 from_file.image.height(), from_memory.image.width(), from_memory.image.height());
      std::int64_t memory_count = -1;
      std::string memory_why;
      const bool memory_read = count_black(from_memory, &memory_count, &memory_why);
      FUZZ_CHECK(file_read == memory_read, "read whole from the file %d (%s), from memory %d (%s)",
                 file_read, file_why.c_str(), memory_read, memory_why.c_str());
      if (memory_read) {
        const std::int64_t pixels =
            static_cast<std::int64_t>(from_memory.image.width()) * from_memory.image.height();
        FUZZ_CHECK(file_count == memory_count && memory_count >= 0 && memory_count <= pixels,
                   "black pixels: %lld from the file, %lld from memory, of %lld",
                   static_cast<long long>(file_count), static_cast<long long>(memory_count),
                   static_cast<long long>(pixels));
      }
    }
  }
  read_again(data, size);
  return 0;
}
