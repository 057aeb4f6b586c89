/*
 * Implements the Shell interface on GTK and WebKitGTK. The constructor builds a web context with
 * the custom scheme and a content manager carrying the page's message handlers and user scripts.
 * It then creates the web view and its top-level window, wraps the window in MainWindow and loads
 * the start page. run blocks in the GTK main loop until request_exit quits it, then destroys the
 * window if it still exists and returns the stored status. Shortcut, command and tray calls go to
 * GlobalShortcuts, to the command handler used by the page bridge, and to TrayIcon, while
 * emit_event pushes JSON payloads into the page as DOM events.
 */
#include "gtk_shell.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>

#include "app_icon.h"

namespace quillmere {
namespace {

// Every page load goes through this scheme, which serve_request answers; kStartUri is the first
// page loaded.
constexpr const char* kScheme = "quillmere";
constexpr const char* kStartUri = "quillmere://app/index.html";

// Sends the page's console to the "console" message handler, which writes it to standard output.
constexpr const char* kConsoleForwarder = R"JS((() => {
  const channel = window.webkit.messageHandlers.console;
  const text = (value) => {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return value.stack || String(value);
    try { return JSON.stringify(value); } catch (_) { return String(value); }
  };
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      try { channel.postMessage(level + ' ' + args.map(text).join(' ')); } catch (_) {}
      original(...args);
    };
  }
  window.addEventListener('error', (e) => channel.postMessage('error ' + e.message));
  window.addEventListener('unhandledrejection',
                          (e) => channel.postMessage('error unhandled rejection: ' + text(e.reason)));
})();)JS";

// Injected into the top frame only, at document start, so the script runs before the page's own
// scripts. The manager keeps its own reference, so dropping ours right after does not free the
// script.
void add_user_script(WebKitUserContentManager* manager, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// Without a data directory WebKit uses its default locations. Otherwise data goes under data_dir
// and the cache under data_dir/cache; for example, "/tmp/q" gives "/tmp/q/cache".
WebKitWebContext* make_web_context(const ShellOptions& options) {
  if (!options.data_dir) return webkit_web_context_new();
  const std::string cache = *options.data_dir + "/cache";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", options.data_dir->c_str(), "base-cache-directory", cache.c_str(),
      nullptr);
  // The new context holds the data manager, so the local reference can go at once.
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  return context;
}

}  // namespace

GtkShell::GtkShell(const ShellOptions& options) {
  // Set as the default before any window exists, so the main window created below picks it up.
  GdkPixbuf* icon = app_icon_pixbuf(64);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);

  WebKitWebContext* context = make_web_context(options);
  // The handler receives this as user data with no destroy notify, so the shell must outlive the
  // context.
  webkit_web_context_register_uri_scheme(context, kScheme, &GtkShell::serve_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Registers the custom scheme as a secure origin and as CORS-enabled for the page's requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // A with-reply handler lets postMessage return a promise that on_invoke settles. The detailed
  // signal name routes only "invoke" messages to it.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::invoke",
                   G_CALLBACK(&GtkShell::on_invoke), this);
  // The console channel and its forwarding script exist only with this option; without it the
  // page's console output is not forwarded.
  if (options.console_to_stdout) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "console",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::console",
                     G_CALLBACK(&GtkShell::on_console), this);
    add_user_script(content, kConsoleForwarder);
  }
  // Added after the forwarder, so when forwarding is on it is already in place when the injected
  // script runs.
  if (options.inject_script) add_user_script(content, *options.inject_script);

  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                           "user-content-manager", content, nullptr));
  // The web view now holds the content manager and the context, so the local references are
  // dropped.
  g_object_unref(content);
  g_object_unref(context);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Quillmere");
  gtk_window_set_default_size(GTK_WINDOW(window), 1600, 900);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(window), TRUE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view_));
  // MainWindow takes no reference of its own; it learns of the window's destruction through the
  // destroy signal.
  window_ = std::make_unique<MainWindow>(GTK_WINDOW(window));

  webkit_web_view_load_uri(web_view_, kStartUri);
  // Maximised before it is shown, so the window first appears maximised. set_focus then presents
  // it, and keyboard focus goes to the web view so keys reach the page.
  gtk_window_maximize(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  window_->set_focus();
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

GtkShell::~GtkShell() = default;

int GtkShell::run() {
  // If request_exit already ran, the loop is skipped, since that earlier call had no running loop
  // to quit.
  if (!quit_requested_) gtk_main();
  // Closes the web view's connections to its helper processes before exit() runs the libraries'
  // exit handlers.
  if (window_->alive()) gtk_widget_destroy(GTK_WIDGET(window_->gtk_window()));
  // Flushed so that page console lines written earlier reach standard output before the caller
  // exits.
  std::fflush(stdout);
  return exit_status_;
}

Window* GtkShell::find_window(std::string_view label) {
  // Only the label "main" exists, and even that yields nullptr once the window has been destroyed.
  if (label != "main" || !window_->alive()) return nullptr;
  return window_.get();
}

bool GtkShell::emit_event(std::string_view name, std::string_view json_payload) {
  // The payload becomes part of a script: only a complete JSON value may go in.
  if (!window_->alive() || !nlohmann::json::accept(json_payload)) return false;
  // Serialising the name as JSON quotes and escapes it; the name "tray" becomes the script literal
  // "host:tray".
  const std::string event_name = nlohmann::json("host:" + std::string(name)).dump();
  const std::string script = "window.dispatchEvent(new CustomEvent(" + event_name +
                             ", {detail: " + std::string(json_payload) + "}));";
  // No cancellable and no callback, so errors in the script are not reported; true means only that
  // the script was sent.
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return true;
}

// The shortcut's text is unused on this platform.
std::optional<std::string> GtkShell::register_shortcut(const Shortcut& shortcut,
                                                       std::string_view) {
  return shortcuts_.add(shortcut);
}

void GtkShell::set_shortcut_handler(std::function<void(const Shortcut&, KeyState)> handler) {
  shortcuts_.set_handler(std::move(handler));
}

void GtkShell::set_command_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
}

std::optional<std::string> GtkShell::build_tray(TraySpec spec) {
  // Only one tray icon per shell; a second call fails and leaves the first in place.
  if (tray_) return "The tray icon already exists";
  // TrayIcon::create takes an icon directory plus an icon name, so the app icon is written out
  // first.
  auto icon_dir = write_app_icon_dir();
  if (!icon_dir) return "Failed to write the tray icon image";
  std::string error;
  tray_ = TrayIcon::create(std::move(spec), *icon_dir, kAppIconName, &error);
  if (!tray_) return error;
  return std::nullopt;
}

// No Linux file manager offers a reliable query for the folder of its foreground window.
std::optional<std::string> GtkShell::current_folder(std::string* error) {
  if (error != nullptr) *error = "No file manager folder query is available on this desktop";
  return std::nullopt;
}

bool GtkShell::request_exit(int status) {
  exit_status_ = status;
  quit_requested_ = true;
  // gtk_main_quit is called only inside a running loop; before run starts, the flag alone makes
  // run return at once.
  if (gtk_main_level() > 0) gtk_main_quit();
  return true;
}

void GtkShell::terminate(int status) {
  // _exit skips atexit handlers and stdio flushing, so both streams are flushed by hand first.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

void GtkShell::log(std::string_view line) {
  // The mutex keeps lines from different threads whole. Each line is flushed at once so a reader
  // sees it without delay.
  std::lock_guard lock(log_mutex_);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace quillmere
