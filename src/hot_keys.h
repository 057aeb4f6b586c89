// Global hot keys: registration, the press handler and the events they send to the page.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "config.h"
#include "shell.h"

namespace quillmere {

// The identity of the last hot key acted on ("<name>_<hot_key>"), empty at start. The lock is
// held only to compare or to replace/empty the value, never across a window operation.
class LastHotKey {
 public:
  bool holds(const std::string& identity) const;
  void set(std::string identity);
  void clear();
  std::optional<std::string> value() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> value_;
};

// The process-wide value used by the running host. Tests make their own LastHotKey.
LastHotKey& process_last_hot_key();

// Registers every entry of config.hot_keys, in order, logging one line per entry; with no list
// at all it logs "No hotkeys configured, skipping hotkey registration", with an empty list
// nothing. A shortcut equal to one already registered here is refused (the shell would bind it
// twice) and logged like any other registration failure. Never stops start-up.
void register_hot_keys(Shell& shell, const Config& config);

// The single handler of hot-key presses. Releases do nothing. Finds the first entry whose text
// denotes `pressed`; hides the main window when that same entry was the last one acted on and
// the window is on screen (visible and not minimised), otherwise remembers it and acts on it
// by its kind.
void on_hot_key(Shell& shell, const Config& config, LastHotKey& last, const Shortcut& pressed,
                KeyState state);

// The route in `param`: from the first "/" after the first "localhost" to the end, query and
// fragment included; "/" when either is missing.
std::string route_from_param(std::string_view param);

// Brings the main window forward, then sends `navigate` with the route and
// `trigger-text-select`. Nothing happens without a main window.
void show_route(Shell& shell, std::string_view route);

// Unminimises (when minimised), shows and focuses the window, and raises it above other
// applications by switching always-on-top on and off. Errors are ignored.
void bring_to_front(Window& window);

// Hides the main window if there is one.
void hide_main_window(Shell& shell);

// The payload of `navigate-with-params`: {"params":"<base64>","route":"<route>"}, where the
// base64 text encodes the compact JSON {"path":"<folder with every / turned into \>"}.
std::string navigate_with_params_payload(std::string_view route, std::string_view folder);

}  // namespace quillmere
