#include "main_window.h"

#include <gdk/gdkx.h>
#include <keybinder.h>

namespace quillmere {
namespace {

constexpr const char* kGone = "the window no longer exists";

// A timestamp the window manager accepts for a focus request. Inside a hot-key press keybinder
// has the X event's time; otherwise the current GTK event's; failing both, the X server's current
// time, which focus-stealing prevention treats as a fresh user action.
guint32 focus_timestamp(GtkWindow* window) {
  guint32 time = keybinder_get_current_event_time();
  if (time == 0) time = gtk_get_current_event_time();
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (time == 0 && gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
    time = gdk_x11_get_server_time(gdk_window);
  }
  return time;
}

}  // namespace

MainWindow::MainWindow(GtkWindow* window) : window_(window) {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

Answer MainWindow::is_visible() {
  if (!alive()) return {false, kGone};
  return {static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_))), std::nullopt};
}

// An iconified GTK window still counts as visible and mapped; only the GDK state tells.
Answer MainWindow::is_minimized() {
  if (!alive()) return {false, kGone};
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk_window == nullptr) return {false, std::nullopt};
  return {(gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0, std::nullopt};
}

void MainWindow::show() {
  if (alive()) gtk_widget_show(GTK_WIDGET(window_));
}

void MainWindow::hide() {
  if (alive()) gtk_widget_hide(GTK_WIDGET(window_));
}

void MainWindow::unminimize() {
  if (alive()) gtk_window_deiconify(window_);
}

void MainWindow::maximize() {
  if (alive()) gtk_window_maximize(window_);
}

void MainWindow::set_focus() {
  if (alive()) gtk_window_present_with_time(window_, focus_timestamp(window_));
}

void MainWindow::set_always_on_top(bool on_top) {
  if (alive()) gtk_window_set_keep_above(window_, on_top);
}

void MainWindow::on_close_requested(std::function<bool()> handler) {
  close_handler_ = std::move(handler);
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // TRUE stops the default handler, which would destroy the window.
  return window->close_handler_ && window->close_handler_() ? TRUE : FALSE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  static_cast<MainWindow*>(self)->window_ = nullptr;
}

}  // namespace quillmere
