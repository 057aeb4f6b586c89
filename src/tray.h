// The tray icon, its menu, and what showing, hiding and closing the main window do.
#pragma once

#include <optional>
#include <string>

#include "shell.h"

namespace quillmere {

// The tray icon's description: id "main-tray", tooltip "QuillmereNative", items
// "show_hide" ("Show/Hide") and "quit" ("Exit"), no menu on a left click, with handlers bound
// to `shell` (which must outlive the tray).
TraySpec make_tray_spec(Shell& shell);

// Builds the tray from make_tray_spec. Returns the shell's error text when it cannot be built.
std::optional<std::string> build_tray(Shell& shell);

// Tray menu choice: "quit" asks for an orderly exit with status 0 (terminating at once when the
// request cannot be delivered), "show_hide" toggles the main window, other ids do nothing.
void on_tray_menu(Shell& shell, const std::string& item_id);

// Tray icon event: only a left double click toggles the main window.
void on_tray_event(Shell& shell, const TrayEvent& event);

// Hides the main window when it is on screen (visible and not minimised); otherwise
// unminimises it if needed, shows, maximises and focuses it.
void toggle_main_window(Shell& shell);

// Makes every close request of `window` hide it instead; the window stays alive.
void attach_close_handler(Window& window);

}  // namespace quillmere
