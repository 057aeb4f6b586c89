#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/log.h"

namespace quillmere {

struct HotKeyItem {
  std::string name;
  std::string hot_key;
  std::string param;
};

// Everything the service reads from its configuration file. The first block is the record
// the desktop client edits (same member names); the second block is the service's own.
// default_config() is the one place that lists the defaults.
struct ServiceConfig {
  std::string server_name = "server";
  std::string username = "root";
  // Always an argon2id hash once load_service_config() has run; empty means sign-in is off.
  std::string password;
  int64_t last_password_change = 0;
  int port_https = 443;
  int port_http = 80;
  std::optional<std::vector<std::string>> drive_list;
  std::optional<std::vector<HotKeyItem>> hot_keys;
  bool open_link_after_boot = true;
  uint64_t max_batch = 10;
  bool hide_console_on_startup = false;

  std::string listen_address = "127.0.0.1";
  // The agreement shown before the first sign-in: `agreement_file` (relative to the
  // configuration file's folder) wins over the inline `agreement_html`.
  std::string agreement_html;
  int64_t token_ttl_seconds = 24 * 60 * 60;
  // Failed sign-ins from one address allowed before lock-outs start; each further failure
  // doubles the lock-out, starting at login_lockout_seconds, capped at login_lockout_max_seconds.
  int login_free_attempts = 5;
  int64_t login_lockout_seconds = 30;
  int64_t login_lockout_max_seconds = 15 * 60;
  uint64_t max_body_bytes = 1024 * 1024;

  // Argument vectors, never run through a shell. An element containing {path}, {uri} or
  // {parent} gets that value substituted; a vector without any placeholder gets the path
  // appended as its last argument.
  std::vector<std::string> open_command;
  std::vector<std::string> elevate_command;  // prefixed to open_command for admin opens
  std::vector<std::string> locate_command;
  std::vector<std::string> locate_fallback_command;
  // Receives the clipboard payload (x-special/gnome-copied-files text) on standard input.
  std::vector<std::string> clipboard_command;
  // How long an action waits for its command to end before answering "started".
  int action_wait_ms = 3000;
  std::string icon_theme_dir = "/usr/share/icons/Adwaita";
};

ServiceConfig default_config();

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the members over default_config(). Members not listed are ignored. A member of the
// wrong type or out of range throws ConfigError naming it. `base_dir` resolves agreement_file.
ServiceConfig parse_config(const nlohmann::ordered_json& json, const std::filesystem::path& base_dir);

// Reads and parses `file`. A `password` that is not yet an argon2id hash is hashed and the
// file rewritten atomically with every other member (known or not) kept; the log says so.
// Throws ConfigError when the file cannot be read or parsed.
ServiceConfig load_service_config(const std::filesystem::path& file, const LogFn& log);

}  // namespace quillmere
