// SPDX-License-Identifier: GPL-3.0-or-later
// A main() for the fuzz targets where libFuzzer is not at hand (g++, or a
// normal test build): runs every file named on the command line, or found
// in a folder named there, once through LLVMFuzzerTestOneInput. Built under
// AddressSanitizer and UndefinedBehaviorSanitizer, so replaying a corpus is
// a regression test of everything fuzzing has found and kept.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
// Optional, as with libFuzzer: one-time set-up before the first input.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace {

bool run_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // A fresh copy of exactly the file's length, as libFuzzer hands it over,
  // so a read past the end is caught.
  std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
  std::uint8_t *data = input.empty() ? nullptr : input.data();
  LLVMFuzzerTestOneInput(data, input.size());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::size_t runs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(arg)) {
      for (const auto &entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(arg);
    }
    for (const auto &file : files) {
      if (!run_file(file)) return 1;
      ++runs;
    }
  }
  // An empty corpus would pass without testing anything.
  if (runs == 0) {
    std::fprintf(stderr, "replay: no inputs found\n");
    return 1;
  }
  std::printf("replay: %zu inputs, no findings\n", runs);
  return 0;
}
