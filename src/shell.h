// The operations the host needs from its desktop shell. The host's decisions (config, hot keys,
// tray, commands) are written against this interface; src/gtk/ implements it with GTK, WebKitGTK,
// libayatana-appindicator and keybinder, and the unit tests use a recording fake.
//
// Every method is called on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shortcut.h"

namespace quillmere {

// A yes/no answer from the window system, or the text of the error that prevented it.
struct Answer {
  bool value = false;
  std::optional<std::string> error;
};

// One top-level window. Operations are fire and forget: the host ignores their failures.
class Window {
 public:
  virtual ~Window() = default;

  virtual Answer is_visible() = 0;
  virtual Answer is_minimized() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void unminimize() = 0;
  virtual void maximize() = 0;
  virtual void set_focus() = 0;
  virtual void set_always_on_top(bool on_top) = 0;
  // Installs the close-request handler. The handler returns true to cancel the close.
  virtual void on_close_requested(std::function<bool()> handler) = 0;
};

enum class KeyState { kPressed, kReleased };

// Tray events as the shell reports them.
enum class TrayEventKind { kClick, kDoubleClick, kEnter, kMove, kLeave };
enum class MouseButton { kLeft, kRight, kMiddle };
struct TrayEvent {
  TrayEventKind kind = TrayEventKind::kClick;
  MouseButton button = MouseButton::kLeft;
};

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;  // in display order
  bool menu_on_left_click = false;
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayEvent&)> on_event;
};

// Result of a page command: on success `json` is the JSON value to return to the page; on
// failure it is the error message the page's promise rejects with.
struct CommandResult {
  bool ok = true;
  std::string json = "null";
};
using CommandReply = std::function<void(CommandResult)>;
// Called for every command the page sends: name, JSON text of its arguments ("{}" when none),
// and the reply, which must be called exactly once (possibly later, on the main thread).
using CommandHandler =
    std::function<void(const std::string& name, const std::string& args_json, CommandReply reply)>;

// Secrets of the user interface (the session token, remote-server passwords) by entry name.
// Each call completes exactly once, on the main thread. Implementations never write a secret to a
// file in the clear.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // value: the secret, or nullopt when there is no such entry. error: set when the store failed.
  using LookupDone = std::function<void(std::optional<std::string> value, std::optional<std::string> error)>;
  using Done = std::function<void(std::optional<std::string> error)>;
  virtual void lookup(const std::string& name, LookupDone done) = 0;
  virtual void store(const std::string& name, const std::string& value, Done done) = 0;
  virtual void remove(const std::string& name, Done done) = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // The window with this label, or nullptr. The shell owns it.
  virtual Window* find_window(std::string_view label) = 0;

  // Broadcasts a DOM event to the page. `json_payload` is a complete JSON text.
  // Returns false when it could not be delivered (the host ignores this).
  virtual bool emit_event(std::string_view name, std::string_view json_payload) = 0;

  // Registers a global shortcut; presses reach the handler given to set_shortcut_handler.
  // Returns the facility's error text on failure, nullopt on success.
  virtual std::optional<std::string> register_shortcut(const Shortcut& shortcut,
                                                       std::string_view text) = 0;
  virtual void set_shortcut_handler(std::function<void(const Shortcut&, KeyState)> handler) = 0;

  // Installs the handler for the page's commands (the shell answers every name with it).
  virtual void set_command_handler(CommandHandler handler) = 0;

  // Builds the tray icon with the application's default window icon.
  // Returns the error text when any part cannot be created.
  virtual std::optional<std::string> build_tray(TraySpec spec) = 0;

  // The folder shown by the foreground file-manager window, or an error text.
  virtual std::optional<std::string> current_folder(std::string* error) = 0;

  // Orderly end of the event loop with this status. Returns false when the request could not be
  // delivered to the event loop.
  virtual bool request_exit(int status) = 0;
  // Immediate end of the process; callable from any thread.
  [[noreturn]] virtual void terminate(int status) = 0;

  // Writes one log line (a line break is added) to standard output.
  virtual void log(std::string_view line) = 0;
};

}  // namespace quillmere
