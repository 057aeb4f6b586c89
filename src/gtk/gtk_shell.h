// The desktop shell on GTK 3 and WebKitGTK 4.1: the main window "main" with its web view showing
// the embedded user interface, the page bridge (commands in, DOM events out), global shortcuts,
// the tray icon, and the process exit.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "global_shortcuts.h"
#include "main_window.h"
#include "shell.h"
#include "tray_icon.h"

namespace quillmere {

struct ShellOptions {
  // Forwards the page's console (and uncaught errors) to standard output as "CONSOLE <level>
  // <text>" lines.
  bool console_to_stdout = false;
  // Source of a user script added to every page at document start (test hook).
  std::optional<std::string> inject_script;
  // Base directory of the web view's persistent data (local store, caches); the shell's default
  // ($XDG_DATA_HOME/com.brenlocke.quillmere) when unset.
  std::optional<std::string> data_dir;
};

class GtkShell final : public Shell {
 public:
  // Builds the main window, maximised, centred and shown, and starts loading the page.
  // gtk_init must have run.
  explicit GtkShell(const ShellOptions& options);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Runs the event loop until request_exit; returns its status.
  int run();

  Window* find_window(std::string_view label) override;
  bool emit_event(std::string_view name, std::string_view json_payload) override;
  std::optional<std::string> register_shortcut(const Shortcut& shortcut,
                                               std::string_view text) override;
  void set_shortcut_handler(std::function<void(const Shortcut&, KeyState)> handler) override;
  void set_command_handler(CommandHandler handler) override;
  std::optional<std::string> build_tray(TraySpec spec) override;
  std::optional<std::string> current_folder(std::string* error) override;
  bool request_exit(int status) override;
  [[noreturn]] void terminate(int status) override;
  void log(std::string_view line) override;

 private:
  static void serve_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_invoke(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_console(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply*, gpointer self);

  WebKitWebView* web_view_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  GlobalShortcuts shortcuts_;
  std::unique_ptr<TrayIcon> tray_;
  CommandHandler command_handler_;
  bool quit_requested_ = false;
  int exit_status_ = 0;
  std::mutex log_mutex_;
};

}  // namespace quillmere
