// Replays fuzz inputs through a target's LLVMFuzzerTestOneInput without libFuzzer, so the
// targets run in every `make test` with gcc: each argument is a file or a folder of files, and
// a fixed-seed stream of random inputs follows so the target sees more than its seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::string> read_inputs(int argc, char** argv) {
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path path(argv[i]);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) files.push_back(entry.path());
    } else {
      files.push_back(path);
    }
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> seeds = read_inputs(argc, argv);
  for (const auto& input : seeds) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
  // Mutations of the seeds: byte flips, truncations and splices, deterministic per run.
  std::mt19937 rng(12345);
  const int rounds = 20000;
  for (int round = 0; round < rounds && !seeds.empty(); ++round) {
    std::string input = seeds[rng() % seeds.size()];
    switch (rng() % 4) {
      case 0:
        if (!input.empty()) input[rng() % input.size()] = static_cast<char>(rng());
        break;
      case 1:
        input.resize(input.empty() ? 0 : rng() % input.size());
        break;
      case 2: {
        const std::string& other = seeds[rng() % seeds.size()];
        if (!other.empty()) input.insert(rng() % (input.size() + 1), other.substr(rng() % other.size()));
        break;
      }
      default:
        input.insert(rng() % (input.size() + 1), 1, static_cast<char>(rng()));
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
  std::printf("replayed %zu seeds and %d mutations\n", seeds.size(), rounds);
  return 0;
}
