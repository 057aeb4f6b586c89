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

  AppIndicator* indicator = app_indicator_new_with_path(
      tray->spec_.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
      icon_dir.c_str());
  if (indicator == nullptr) {
    *error = "Failed to create the tray icon";
    return nullptr;
  }
  tray->indicator_ = G_OBJECT(indicator);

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

  // The title is what StatusNotifier hosts show as the icon's tooltip.
  app_indicator_set_title(indicator, tray->spec_.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

TrayIcon::~TrayIcon() {
  if (indicator_ != nullptr) g_object_unref(indicator_);
  if (menu_ != nullptr) g_object_unref(menu_);
}

void TrayIcon::on_activate(GtkMenuItem* item, gpointer self) {
  auto* tray = static_cast<TrayIcon*>(self);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  if (id != nullptr && tray->spec_.on_menu) tray->spec_.on_menu(id);
}

}  // namespace quillmere
