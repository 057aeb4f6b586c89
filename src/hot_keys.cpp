// Global hot keys: what registering and pressing them does.
#include "hot_keys.h"

#include <algorithm>
#include <vector>

#include "json_text.h"

namespace quillmere {
namespace {

// The label that find_window is asked for; every window operation in this file goes through this
// one window.
constexpr std::string_view kMainWindow = "main";

// Errors of window queries count as "no".
bool answer_of(const Answer& answer) { return !answer.error && answer.value; }

// A failed is_visible query makes this false. A failed is_minimized query counts as not minimised,
// so a visible window is then on screen.
bool on_screen(Window& window) {
  return answer_of(window.is_visible()) && !answer_of(window.is_minimized());
}

}  // namespace

// An empty value never equals an identity, so the first press after start or after clear() acts
// rather than hides.
bool LastHotKey::holds(const std::string& identity) const {
  std::lock_guard lock(mutex_);
  return value_ == identity;
}

void LastHotKey::set(std::string identity) {
  std::lock_guard lock(mutex_);
  value_ = std::move(identity);
}

void LastHotKey::clear() {
  std::lock_guard lock(mutex_);
  value_.reset();
}

std::optional<std::string> LastHotKey::value() const {
  std::lock_guard lock(mutex_);
  return value_;
}

// A function-local static, built on first use; the language makes that initialisation thread-safe.
LastHotKey& process_last_hot_key() {
  static LastHotKey last;
  return last;
}

void register_hot_keys(Shell& shell, const Config& config) {
  if (!config.hot_keys) {
    shell.log("No hotkeys configured, skipping hotkey registration");
    return;
  }
  // The global-shortcut facility binds the same accelerator twice without complaint and then
  // fires both bindings, so a second equal shortcut is refused here.
  std::vector<Shortcut> registered;
  for (const HotKeyItem& item : *config.hot_keys) {
    const std::optional<Shortcut> shortcut = parse_shortcut(item.hot_key);
    if (!shortcut) {
      shell.log("Failed to parse shortcut: " + item.hot_key);
      continue;
    }
    std::optional<std::string> error;
    // Only shortcuts that registered successfully are remembered here, so an entry equal to one
    // that failed still gets its own attempt.
    if (std::find(registered.begin(), registered.end(), *shortcut) != registered.end()) {
      error = "HotKey already registered";
    } else {
      error = shell.register_shortcut(*shortcut, item.hot_key);
    }
    if (error) {
      shell.log("Failed to register hotkey '" + item.hot_key + "': " + *error +
                ". Continuing with other hotkeys...");
      continue;
    }
    registered.push_back(*shortcut);
    shell.log("Successfully registered hotkey: " + item.hot_key);
  }
}

void on_hot_key(Shell& shell, const Config& config, LastHotKey& last, const Shortcut& pressed,
                KeyState state) {
  if (state != KeyState::kPressed || !config.hot_keys) return;
  const auto& items = *config.hot_keys;
  // Entries are parsed again on every press. The first match wins; entries that fail to parse are
  // passed over.
  const auto match = std::find_if(items.begin(), items.end(), [&](const HotKeyItem& item) {
    const std::optional<Shortcut> shortcut = parse_shortcut(item.hot_key);
    return shortcut && *shortcut == pressed;
  });
  if (match == items.end()) return;
  // Example: name "default_page" with hot_key "Ctrl+Q" gives "default_page_Ctrl+Q". Two entries
  // that differ only in param share an identity.
  const std::string identity = match->name + "_" + match->hot_key;

  // A second press of the same hot key while the window is on screen hides it. Visible is not
  // focused: a window behind another application's still counts as on screen.
  if (Window* window = shell.find_window(kMainWindow); window != nullptr && on_screen(*window)) {
    if (last.holds(identity)) {
      hide_main_window(shell);
      last.clear();
      return;
    }
  }
  // Recorded before acting, so it is kept even when the kind is unknown or no main window exists.
  last.set(identity);

  if (match->name == "default_page") {
    show_route(shell, route_from_param(match->param));
  } else if (match->name == "current_path") {
    const std::string route = route_from_param(match->param);
    std::string error;
    const std::optional<std::string> folder = shell.current_folder(&error);
    // A failed query and an empty folder both fall back to the plain route; the error text is not
    // used.
    if (!folder || folder->empty()) {
      show_route(shell, route);
      return;
    }
    Window* window = shell.find_window(kMainWindow);
    if (window == nullptr) return;
    bring_to_front(*window);
    shell.emit_event("navigate-with-params", navigate_with_params_payload(route, *folder));
    shell.emit_event("trigger-text-select", "\"\"");
  } else {
    shell.log("Unknown hotkey type: " + match->name);
  }
}

std::string route_from_param(std::string_view param) {
  const std::size_t host = param.find("localhost");
  if (host == std::string_view::npos) return "/";
  const std::size_t slash = param.find('/', host);
  if (slash == std::string_view::npos) return "/";
  return std::string(param.substr(slash));
}

void show_route(Shell& shell, std::string_view route) {
  Window* window = shell.find_window(kMainWindow);
  if (window == nullptr) return;
  bring_to_front(*window);
  shell.emit_event("navigate", json_quote(route));
  shell.emit_event("trigger-text-select", "\"\"");
}

void bring_to_front(Window& window) {
  if (answer_of(window.is_minimized())) window.unminimize();
  window.show();
  window.set_focus();
  // Switching always-on-top on and straight off raises the window above other applications without
  // leaving it pinned; the answers of these calls are not checked.
  window.set_always_on_top(true);
  window.set_always_on_top(false);
}

void hide_main_window(Shell& shell) {
  if (Window* window = shell.find_window(kMainWindow)) window->hide();
}

std::string navigate_with_params_payload(std::string_view route, std::string_view folder) {
  std::string backslashed(folder);
  // Example: folder "/home/a" becomes "\home\a", so params is {"path":"\\home\\a"} with the
  // backslashes escaped by json_quote, and that text is base64-encoded and quoted again.
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  const std::string params = "{\"path\":" + json_quote(backslashed) + "}";
  return "{\"params\":" + json_quote(base64_encode(params)) + ",\"route\":" + json_quote(route) + "}";
}

}  // namespace quillmere
