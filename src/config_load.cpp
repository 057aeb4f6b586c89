// Finding and reading config.json, and the process-wide configuration value.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "config.h"
#include "json_reader.h"

namespace quillmere {
namespace {

constexpr std::string_view kFileName = "config.json";

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// Reads the whole file; on failure returns nullopt and the system's description of it.
std::optional<std::string> read_file(const std::filesystem::path& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = os_error_text(errno);
    return std::nullopt;
  }
  std::string content;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = os_error_text(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

bool is_file_here(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);  // follows links
}

// Whether the last component of `path` has the extension "app", in any letter case. A name
// whose only dot is its first character (".app") has no extension.
bool has_app_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (extension.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(extension[i])) != "app"[i]) return false;
  }
  return true;
}

// The file of the third candidate: "config.json" beside the first component with the "app"
// extension, walking up from the executable itself; nullopt when there is no such component.
std::optional<std::filesystem::path> app_bundle_candidate(const std::filesystem::path& executable) {
  std::filesystem::path current = executable;
  while (true) {
    if (has_app_extension(current)) return current.parent_path() / kFileName;
    std::filesystem::path parent = current.parent_path();
    if (parent == current || parent.empty()) return std::nullopt;
    current = std::move(parent);
  }
}

// The first existing regular file among the candidates, written as it is reported in the log.
std::optional<std::filesystem::path> find_candidate(const ConfigSource& source) {
  if (is_file_here(source.working_directory / kFileName)) return std::filesystem::path(kFileName);
  if (!source.executable) return std::nullopt;
  std::filesystem::path beside = source.executable->parent_path() / kFileName;
  if (is_file_here(beside)) return beside;
  if (auto bundle = app_bundle_candidate(*source.executable); bundle && is_file_here(*bundle)) {
    return bundle;
  }
  return std::nullopt;
}

bool is_utf8(std::string_view text) { return first_invalid_utf8(text) == std::string_view::npos; }

}  // namespace

std::optional<std::string> config_path_from_args(const std::vector<std::string>& args) {
  std::vector<std::string_view> texts;
  for (const std::string& arg : args) {
    if (is_utf8(arg)) texts.emplace_back(arg);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view arg = texts[i];
    if (arg == "--config-path" || arg == "--config") {
      if (i + 1 < texts.size()) return std::string(texts[i + 1]);
      continue;  // an option word at the end names nothing
    }
    for (std::string_view prefix : {std::string_view("--config-path="), std::string_view("--config=")}) {
      if (arg.starts_with(prefix)) return std::string(arg.substr(prefix.size()));
    }
  }
  return std::nullopt;
}

Config load_config(const ConfigSource& source, const LogSink& log) {
  std::string shown_path;
  std::filesystem::path path;
  bool named_by_argument = false;
  if (auto named = config_path_from_args(source.args)) {
    shown_path = *named;
    // An absolute name replaces the directory; an empty one stays empty so that opening it
    // fails as a missing file instead of opening the working directory.
    path = named->empty() ? std::filesystem::path() : source.working_directory / *named;
    named_by_argument = true;
  } else if (auto found = find_candidate(source)) {
    shown_path = found->string();
    path = source.working_directory / *found;
  } else {
    log("config.json not found, using default config");
    return default_config();
  }

  std::string error;
  std::optional<Config> config;
  if (auto text = read_file(path, &error)) config = parse_config(*text, &error);
  if (config) return std::move(*config);

  if (named_by_argument) {
    log("Failed to read config.json from " + shown_path + ": " + error + ", using default config");
  } else {
    log("config.json not found or invalid at " + shown_path + ": " + error + ", using default config");
  }
  return default_config();
}

const Config& ConfigCell::get(const ConfigSource& source, const LogSink& log) {
  std::call_once(once_, [&] { value_ = load_config(source, log); });
  return *value_;
}

ConfigCell& process_config() {
  static ConfigCell cell;
  return cell;
}

}  // namespace quillmere
