/*
 * Builds the service configuration from a JSON file. Defaults come first, and each known member
 * present in the file overrides its default after a type and range check; any bad member throws
 * ConfigError naming it, and members not read here are ignored. load_service_config also replaces
 * a clear-text password with its argon2id hash and writes the file back when it can.
 */
#include "config/service_config.h"

#include <fstream>
#include <limits>
#include <sstream>

#include "auth/password.h"
#include "util/atomic_file.h"

namespace quillmere {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kDefaultAgreement =
    "<p>This Quillmere service gives signed-in users access to the files in its indexed "
    "folders: searching, opening, downloading and copying them. Sign in only if you are "
    "allowed to use these files.</p>";

// Every validation failure ends here, so each message has the form: member "name" must be followed
// by what was expected.
[[noreturn]] void bad_member(const std::string& name, const std::string& expected) {
  throw ConfigError("member \"" + name + "\" must be " + expected);
}

// An absent member leaves out at its default; a member present with another type throws.
void read_string(const Json& json, const char* name, std::string& out) {
  auto it = json.find(name);
  if (it == json.end()) return;
  if (!it->is_string()) bad_member(name, "a text");
  out = it->get<std::string>();
}

void read_bool(const Json& json, const char* name, bool& out) {
  auto it = json.find(name);
  if (it == json.end()) return;
  if (!it->is_boolean()) bad_member(name, "true or false");
  out = it->get<bool>();
}

// Two branches because nlohmann marks parsed non-negative integers as unsigned and negative ones
// as signed, and each branch compares in its own type: port_http 70000 is unsigned and above
// 65535, -1 is signed and below 0, and both throw, as do floats and texts.
template <typename Int>
void read_int(const Json& json, const char* name, Int& out, int64_t min, uint64_t max) {
  auto it = json.find(name);
  if (it == json.end()) return;
  const std::string range = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  if (it->is_number_unsigned()) {
    auto v = it->get<uint64_t>();
    if (v > max || (min > 0 && v < static_cast<uint64_t>(min))) bad_member(name, range);
    out = static_cast<Int>(v);
  } else if (it->is_number_integer()) {
    auto v = it->get<int64_t>();
    if (v < min || (v >= 0 && static_cast<uint64_t>(v) > max)) bad_member(name, range);
    out = static_cast<Int>(v);
  } else {
    bad_member(name, range);
  }
}

// One item that is not a text rejects the whole list; an empty array passes here.
std::vector<std::string> string_list(const Json& value, const char* name) {
  if (!value.is_array()) bad_member(name, "a list of texts");
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) bad_member(name, "a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// may_be_empty is false for the open, locate and clipboard commands, so each of those needs at
// least one item.
void read_command(const Json& json, const char* name, std::vector<std::string>& out,
                  bool may_be_empty) {
  auto it = json.find(name);
  if (it == json.end()) return;
  out = string_list(*it, name);
  if (!may_be_empty && out.empty()) bad_member(name, "a non-empty list of texts");
}

// Reads in binary, so line endings are kept; a missing file or a read error throws ConfigError.
std::string read_text_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConfigError("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ConfigError("cannot read " + file.string());
  return text.str();
}

}  // namespace

ServiceConfig default_config() {
  ServiceConfig config;
  config.agreement_html = kDefaultAgreement;
  config.open_command = {"xdg-open"};
  config.elevate_command = {"pkexec"};
  // The {uri} and {parent} items are stored verbatim; nothing in this file substitutes them.
  config.locate_command = {"dbus-send",
                           "--session",
                           "--print-reply",
                           "--dest=org.freedesktop.FileManager1",
                           "--type=method_call",
                           "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1.ShowItems",
                           "array:string:{uri}",
                           "string:"};
  config.locate_fallback_command = {"xdg-open", "{parent}"};
  config.clipboard_command = {"xclip", "-selection", "clipboard", "-t",
                              "x-special/gnome-copied-files", "-i"};
  return config;
}

ServiceConfig parse_config(const Json& json, const std::filesystem::path& base_dir) {
  // Anything but a top-level object is refused, so an array never yields a partly default
  // configuration.
  if (!json.is_object()) throw ConfigError("the configuration must be a JSON object");
  ServiceConfig config = default_config();
  constexpr auto kMaxI64 = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

  read_string(json, "server_name", config.server_name);
  read_string(json, "username", config.username);
  read_string(json, "password", config.password);
  read_int(json, "last_password_change", config.last_password_change,
           std::numeric_limits<int64_t>::min(), kMaxI64);
  read_int(json, "port_https", config.port_https, 0, 65535);
  read_int(json, "port_http", config.port_http, 0, 65535);
  // For drive_list and hot_keys, null counts as absent and keeps the default.
  if (auto it = json.find("drive_list"); it != json.end() && !it->is_null())
    config.drive_list = string_list(*it, "drive_list");
  if (auto it = json.find("hot_keys"); it != json.end() && !it->is_null()) {
    if (!it->is_array()) bad_member("hot_keys", "a list of hot keys");
    std::vector<HotKeyItem> items;
    for (const auto& item : *it) {
      if (!item.is_object()) bad_member("hot_keys", "a list of objects");
      HotKeyItem hot_key;
      // Each hot key needs name, hot_key and param, all as texts; one missing field rejects the
      // whole list.
      for (auto [field, target] : {std::pair{"name", &hot_key.name},
                                   std::pair{"hot_key", &hot_key.hot_key},
                                   std::pair{"param", &hot_key.param}}) {
        auto f = item.find(field);
        if (f == item.end() || !f->is_string())
          bad_member("hot_keys", "a list of objects with the texts name, hot_key and param");
        *target = f->get<std::string>();
      }
      items.push_back(std::move(hot_key));
    }
    config.hot_keys = std::move(items);
  }
  read_bool(json, "open_link_after_boot", config.open_link_after_boot);
  read_int(json, "max_batch", config.max_batch, 0, std::numeric_limits<uint64_t>::max());
  read_bool(json, "hide_console_on_startup", config.hide_console_on_startup);

  read_string(json, "listen_address", config.listen_address);
  read_string(json, "agreement_html", config.agreement_html);
  // agreement_file is read after agreement_html, so when both are set the file wins.
  if (auto it = json.find("agreement_file"); it != json.end()) {
    if (!it->is_string()) bad_member("agreement_file", "a text");
    std::filesystem::path file = it->get<std::string>();
    // With the configuration at /etc/app/service.json, agreement.html resolves to
    // /etc/app/agreement.html.
    if (file.is_relative()) file = base_dir / file;
    config.agreement_html = read_text_file(file);
  }
  // Ten years in seconds: 10 × 365 × 24 × 3600 = 315,360,000.
  read_int(json, "token_ttl_seconds", config.token_ttl_seconds, 1, 10ull * 365 * 24 * 3600);
  read_int(json, "login_free_attempts", config.login_free_attempts, 1, 1000);
  read_int(json, "login_lockout_seconds", config.login_lockout_seconds, 1, 24 * 3600);
  read_int(json, "login_lockout_max_seconds", config.login_lockout_max_seconds, 1, 7 * 24 * 3600);
  read_int(json, "max_body_bytes", config.max_body_bytes, 1024, 1ull << 30);
  read_command(json, "open_command", config.open_command, false);
  read_command(json, "elevate_command", config.elevate_command, true);
  read_command(json, "locate_command", config.locate_command, false);
  read_command(json, "locate_fallback_command", config.locate_fallback_command, true);
  read_command(json, "clipboard_command", config.clipboard_command, false);
  read_int(json, "action_wait_ms", config.action_wait_ms, 0, 60000);
  read_string(json, "icon_theme_dir", config.icon_theme_dir);
  return config;
}

ServiceConfig load_service_config(const std::filesystem::path& file, const LogFn& log) {
  Json json;
  try {
    // Only JSON errors are wrapped here; a read failure has already thrown ConfigError from
    // read_text_file.
    json = Json::parse(read_text_file(file));
  } catch (const Json::exception& e) {
    throw ConfigError(file.string() + " is not valid JSON: " + e.what());
  }
  // A bare file name has no parent path, so relative paths in it resolve against the current
  // directory.
  ServiceConfig config = parse_config(json, file.has_parent_path() ? file.parent_path() : ".");

  if (config.password.empty()) {
    log("no password is configured: every sign-in is refused until one is set");
  } else if (!is_password_hash(config.password)) {
    // The password is hashed in memory first, so the service uses the hash even when writing it
    // back fails; that failure is only logged.
    config.password = hash_password(config.password);
    json["password"] = config.password;
    try {
      // ordered_json keeps the members in their file order, so the rewritten file differs only in
      // the password and the two-space layout.
      write_file_atomically(file, json.dump(2) + "\n");
      log("the password in " + file.string() + " was replaced by its argon2id hash");
    } catch (const std::system_error& e) {
      log("warning: the password in " + file.string() +
          " is stored in the clear and could not be replaced by its hash: " + e.what());
    }
  }
  return config;
}

}  // namespace quillmere
