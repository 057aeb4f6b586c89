#include "tray_icon.h"

#include <libayatana-appindicator/app-indicator.h>

namespace quillmere {

namespace {
constexpr const char* kItemIdKey = "quillmere-item-id";
}

std::unique_ptr<TrayIcon> TrayIcon::create(TraySpec spec, const std::string& icon_dir,
                                           const std::string& icon_name, std::string* error) {
  std::unique_ptr<TrayIcon> tray(new TrayIcon());
  tray->spec_ = std::move(spec);
  tray->icon_dir_ = icon_dir;
  tray->icon_name_ = icon_name;

  GtkWidget* menu = gtk_menu_new();
  if (menu == nullptr) {
    *error = "Failed to create the tray menu";
    return nullptr;
  }
  tray->menu_ = GTK_WIDGET(g_object_ref_sink(menu));
  for (const auto& item : tray->spec_.menu) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    if (widget == nullptr) {
      *error = "Failed to create the tray menu item " + item.id;
      return nullptr;
    }
    g_object_set_data_full(G_OBJECT(widget), kItemIdKey, g_strdup(item.id.c_str()), g_free);
    g_signal_connect(widget, "activate", G_CALLBACK(on_activate), tray.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  gtk_widget_show_all(menu);

  // libayatana-appindicator watches the StatusNotifierWatcher's name and asks for the session
  // bus at the same time; when the name is reported first it builds its watcher proxy on a null
  // connection (a GLib-GIO-CRITICAL about g_dbus_proxy_new) and the icon is never registered. The
  // shared bus connected beforehand makes its bus answer come first, which under test made the
  // failure rare (it was about one start in six) but not impossible.
  GError* bus_error = nullptr;
  tray->bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bus_error);
  if (tray->bus_ == nullptr) g_error_free(bus_error);  // the indicator falls back to XEmbed

  if (!tray->make_indicator()) {
    *error = "Failed to create the tray icon";
    return nullptr;
  }
  return tray;
}

bool TrayIcon::make_indicator() {
  AppIndicator* indicator = app_indicator_new_with_path(
      spec_.id.c_str(), icon_name_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
      icon_dir_.c_str());
  if (indicator == nullptr) return false;
  indicator_ = G_OBJECT(indicator);
  // The title is what StatusNotifier hosts show as the icon's tooltip.
  app_indicator_set_title(indicator, spec_.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu_));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return true;
}

TrayIcon::~TrayIcon() {
  if (indicator_ != nullptr) g_object_unref(indicator_);
  if (menu_ != nullptr) g_object_unref(menu_);
  if (bus_ != nullptr) g_object_unref(bus_);
}

void TrayIcon::on_activate(GtkMenuItem* item, gpointer self) {
  auto* tray = static_cast<TrayIcon*>(self);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  if (id != nullptr && tray->spec_.on_menu) tray->spec_.on_menu(id);
}

}  // namespace quillmere
