// Feeds arbitrary bytes to load_config as the file named by --config-path and checks the
// contract: the file's record when parse_config accepts it, otherwise the default
// configuration with exactly one log line of the expected form. Aborts on any violation.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "config.h"

namespace {

const std::filesystem::path& scratch_file() {
  static const std::filesystem::path path = [] {
    // Memory-backed when available: the target rewrites this file for every input.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    std::string pattern = (base / "quillmere-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    static const std::filesystem::path dir = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return dir / "config.json";
  }();
  return path;
}

bool ends_with_position(const std::string& text) {
  const std::size_t at = text.rfind(" at line ");
  if (at == std::string::npos) return false;
  unsigned long line = 0, column = 0;
  char rest = 0;
  return std::sscanf(text.c_str() + at, " at line %lu column %lu%c", &line, &column, &rest) == 2 && line >= 1 &&
         column >= 1;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path& file = scratch_file();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

  std::string error;
  const std::optional<quillmere::Config> parsed = quillmere::parse_config(text, &error);

  quillmere::ConfigSource source{{"quillmere", "--config-path", file.string()}, file.parent_path(), std::nullopt};
  std::vector<std::string> lines;
  const quillmere::Config config =
      quillmere::load_config(source, [&](std::string_view line) { lines.emplace_back(line); });

  if (parsed) {
    check(lines.empty());
    check(config == *parsed);
  } else {
    check(ends_with_position(error));
    check(config == quillmere::default_config());
    check(lines.size() == 1);
    check(lines[0] == "Failed to read config.json from " + file.string() + ": " + error + ", using default config");
  }
  return 0;
}
