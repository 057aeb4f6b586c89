// System-wide hot keys through keybinder (X11 key grabs).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "shell.h"
#include "shortcut.h"

namespace quillmere {

// The keybinder accelerator for a shortcut, e.g. {kControl|kAlt, "Space"} -> "<Ctrl><Alt>space";
// nullopt when the key has no X key name here.
std::optional<std::string> accelerator_for(const Shortcut& shortcut);

class GlobalShortcuts {
 public:
  GlobalShortcuts();
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // Grabs the shortcut. Fails with a text when the key has no accelerator, when this process
  // already holds it (keybinder would accept a second binding and fire both), or when the grab is
  // refused (typically another application holds it).
  std::optional<std::string> add(const Shortcut& shortcut);
  void set_handler(std::function<void(const Shortcut&, KeyState)> handler);

 private:
  static void on_key(const char* keystring, void* self);

  std::map<std::string, Shortcut> bound_;  // by accelerator
  std::function<void(const Shortcut&, KeyState)> handler_;
};

}  // namespace quillmere
