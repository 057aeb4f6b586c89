// The main window as the host sees it: a GtkWindow behind the Window interface.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell.h"

namespace quillmere {

class MainWindow final : public Window {
 public:
  // Does not take a reference: the window lives until the process ends (closing only hides it
  // once the host's close handler is installed). `destroyed` reports the window going away anyway,
  // e.g. a close request before the handler exists.
  explicit MainWindow(GtkWindow* window);

  Answer is_visible() override;
  Answer is_minimized() override;
  void show() override;
  void hide() override;
  void unminimize() override;
  void maximize() override;
  void set_focus() override;
  void set_always_on_top(bool on_top) override;
  void on_close_requested(std::function<bool()> handler) override;

  bool alive() const { return window_ != nullptr; }
  GtkWindow* gtk_window() const { return window_; }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GtkWindow* window_;
  std::function<bool()> close_handler_;
};

}  // namespace quillmere
