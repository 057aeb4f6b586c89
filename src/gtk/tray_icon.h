// The tray icon: a StatusNotifierItem through libayatana-appindicator, with a dbusmenu menu.
//
// Limits of the platform: a StatusNotifierItem reports no clicks, double clicks or pointer
// movement to the application (the host shows the menu itself on any click, or on a right click,
// as its desktop chooses), so `TraySpec::on_event` is never called and the menu's "Show/Hide" item
// is the way to toggle the window. `menu_on_left_click` cannot be honoured either way.
// Without a StatusNotifierWatcher on the session bus, libayatana falls back to an XEmbed icon.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "shell.h"

namespace quillmere {

class TrayIcon {
 public:
  // `icon_dir` holds "<icon_name>.png"; it becomes the indicator's icon theme path.
  static std::unique_ptr<TrayIcon> create(TraySpec spec, const std::string& icon_dir,
                                          const std::string& icon_name, std::string* error);
  ~TrayIcon();

 private:
  TrayIcon() = default;
  // Creates the indicator over menu_; false when libayatana returns nothing.
  bool make_indicator();
  static void on_activate(GtkMenuItem* item, gpointer self);

  TraySpec spec_;
  std::string icon_dir_;
  std::string icon_name_;
  GtkWidget* menu_ = nullptr;
  GObject* indicator_ = nullptr;
  GDBusConnection* bus_ = nullptr;
};

}  // namespace quillmere
