// The tray icon and the main window's visibility.
#include "tray.h"

namespace quillmere {
namespace {

constexpr std::string_view kMainWindow = "main";

// A failed query counts as no, whatever value came with it.
bool answer_of(const Answer& answer) { return !answer.error && answer.value; }

}  // namespace

TraySpec make_tray_spec(Shell& shell) {
  TraySpec spec;
  spec.id = "main-tray";
  spec.tooltip = "QuillmereNative";
  spec.menu = {{"show_hide", "Show/Hide"}, {"quit", "Exit"}};
  spec.menu_on_left_click = false;
  spec.on_menu = [&shell](const std::string& item_id) { on_tray_menu(shell, item_id); };
  spec.on_event = [&shell](const TrayEvent& event) { on_tray_event(shell, event); };
  return spec;
}

std::optional<std::string> build_tray(Shell& shell) { return shell.build_tray(make_tray_spec(shell)); }

void on_tray_menu(Shell& shell, const std::string& item_id) {
  if (item_id == "quit") {
    // terminate does not return, so it runs only when the exit request could not reach the event
    // loop.
    if (!shell.request_exit(0)) shell.terminate(0);
  } else if (item_id == "show_hide") {
    toggle_main_window(shell);
  }
}

void on_tray_event(Shell& shell, const TrayEvent& event) {
  if (event.kind == TrayEventKind::kDoubleClick && event.button == MouseButton::kLeft) {
    toggle_main_window(shell);
  }
}

void toggle_main_window(Shell& shell) {
  Window* window = shell.find_window(kMainWindow);
  if (window == nullptr) return;
  // A window that is visible but minimised falls through and is restored rather than hidden; a
  // query that fails counts as no, so the window is shown.
  if (answer_of(window->is_visible()) && !answer_of(window->is_minimized())) {
    window->hide();
    return;
  }
  if (answer_of(window->is_minimized())) window->unminimize();
  window->show();
  window->maximize();
  window->set_focus();
}

void attach_close_handler(Window& window) {
  // Returning true cancels the close; the handler holds `window` by reference, so the window must
  // outlive it.
  window.on_close_requested([&window] {
    window.hide();
    return true;
  });
}

}  // namespace quillmere
