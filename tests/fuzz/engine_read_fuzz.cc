// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the direct engine's reading of image files, any bytes. The
// same bytes go through both of its ways in: open_file on a file holding
// them, and open_memory; they must come to the same verdict, and for an
// image the engine reads, to the same size, channels and precision and the
// same count of black pixels. Then read_for_fuzzing reads every pixel again,
// once counting and once smoothing into a PNG. libvips is not built with
// the sanitizers, so what they watch is the engine's own code; a crash
// anywhere is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch_engine/image_io.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string folder;  // a private temporary folder for the input file
std::string path;

void remove_folder() {
  unlink(path.c_str());
  rmdir(folder.c_str());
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
    const bool file_read = from_file.verdict == Verdict::kDirect &&
                           count_colour(from_file, 0, 0, 0, &file_count, &file_why);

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
      const bool memory_read = count_colour(from_memory, 0, 0, 0, &memory_count, &memory_why);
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
  read_for_fuzzing(data, size);
  return 0;
}
