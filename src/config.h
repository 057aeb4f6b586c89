// config.json: the host's configuration record, how it is found and how it is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// One global hot key. All three members are required texts.
struct HotKeyItem {
  std::string name;     // the kind: "default_page" or "current_path"; anything else only logs
  std::string hot_key;  // the shortcut text, e.g. "ctrl+alt+space"
  std::string param;    // the text the route to show is derived from

  friend bool operator==(const HotKeyItem&, const HotKeyItem&) = default;
};

// The record of config.json, members in their declared order (the order of the array form).
// The host uses only `hot_keys`; the rest must still be present and well typed, because the
// file is accepted or rejected as a whole. The two lists tell "none" (absent or null) apart
// from an empty list.
struct Config {
  std::string server_name;
  std::string username;
  std::string password;
  std::int64_t last_password_change = 0;
  std::uint16_t port_https = 0;
  std::uint16_t port_http = 0;
  std::optional<std::vector<std::string>> drive_list;
  std::optional<std::vector<HotKeyItem>> hot_keys;
  bool open_link_after_boot = false;
  std::uint64_t max_batch = 0;

  friend bool operator==(const Config&, const Config&) = default;
};

// The built-in configuration used whenever config.json is missing or unusable. The only place
// that lists every member with its default. There is no built-in password.
Config default_config();

// Reads the whole text of config.json. Accepts a JSON object with the members above (unknown
// members ignored, each known member at most once, the optional lists absent or null) or a JSON
// array of the ten values in declared order; white space may surround it, nothing else may.
// The text must be valid UTF-8; a byte-order mark is refused like any other stray character.
// On failure returns nullopt and sets *error to a description ending in
// " at line L column C" (both counted from 1, columns in characters).
std::optional<Config> parse_config(std::string_view text, std::string* error);

using LogSink = std::function<void(std::string_view line)>;

// What load_config needs from the process, so tests can drive it with a sandbox.
struct ConfigSource {
  // The process arguments as raw bytes, program path first. Arguments that are not valid
  // UTF-8 are left out of the scan altogether (they neither name a file nor act as options).
  std::vector<std::string> args;
  // The directory relative paths are resolved against; "config.json" there is the first
  // candidate of the search.
  std::filesystem::path working_directory;
  // The running executable; nullopt when it cannot be determined (then only the working
  // directory is searched).
  std::optional<std::filesystem::path> executable;
};

// The file named by the first "--config-path"/"--config" option in `args`, if any: the argument
// after a bare option word (not when the word is last), or the text after "--config-path=" /
// "--config=" (possibly empty). Option words are matched byte for byte.
std::optional<std::string> config_path_from_args(const std::vector<std::string>& args);

// Locates, reads and parses config.json. Never fails: returns the file's record or
// default_config(). Logs exactly one line when it falls back to the default, none otherwise.
Config load_config(const ConfigSource& source, const LogSink& log);

// Holds the configuration value of a process: the first get() runs load_config, every later
// call, from any thread, returns the same record (later sources and sinks are not used).
// Concurrent first calls run load_config once; the others wait for it.
class ConfigCell {
 public:
  const Config& get(const ConfigSource& source, const LogSink& log);

 private:
  std::once_flag once_;
  std::optional<Config> value_;
};

// The process-wide cell used by the running host. Tests make their own ConfigCell instead.
ConfigCell& process_config();

}  // namespace quillmere
