/*
 * Turns a shortcut, given as a DOM key code plus modifier flags, into a keybinder accelerator
 * string and grabs that key system-wide through keybinder. accelerator_for builds the string with
 * x_key_name. add checks the string against the grabs this object already holds, then binds it.
 * bound_ maps each grabbed accelerator back to its Shortcut. When a grabbed key is pressed,
 * keybinder calls the static on_key with the accelerator and this object; on_key looks up the
 * shortcut and passes it to the handler given to set_handler, and the destructor releases every
 * grab in bound_.
 */
#include "global_shortcuts.h"

#include <keybinder.h>

#include <array>
#include <utility>

namespace quillmere {
namespace {

// DOM `KeyboardEvent.code` names that are not a letter, digit or function key, with their X
// key names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 58> kNamedKeys{{
    {"Space", "space"},
    {"Enter", "Return"},
    {"Tab", "Tab"},
    {"Escape", "Escape"},
    {"Backspace", "BackSpace"},
    {"Delete", "Delete"},
    {"Insert", "Insert"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"CapsLock", "Caps_Lock"},
    {"NumLock", "Num_Lock"},
    {"ScrollLock", "Scroll_Lock"},
    {"PrintScreen", "Print"},
    {"Pause", "Pause"},
    {"ContextMenu", "Menu"},
    {"Backquote", "grave"},
    {"Minus", "minus"},
    {"Equal", "equal"},
    {"BracketLeft", "bracketleft"},
    {"BracketRight", "bracketright"},
    {"Backslash", "backslash"},
    {"Semicolon", "semicolon"},
    {"Quote", "apostrophe"},
    {"Comma", "comma"},
    {"Period", "period"},
    {"Slash", "slash"},
    // The keypad's own symbols (NumLock off): the keys are grabbed whatever the NumLock state.
    {"Numpad0", "KP_Insert"},
    {"Numpad1", "KP_End"},
    {"Numpad2", "KP_Down"},
    {"Numpad3", "KP_Next"},
    {"Numpad4", "KP_Left"},
    {"Numpad5", "KP_Begin"},
    {"Numpad6", "KP_Right"},
    {"Numpad7", "KP_Home"},
    {"Numpad8", "KP_Up"},
    {"Numpad9", "KP_Prior"},
    {"NumpadAdd", "KP_Add"},
    {"NumpadSubtract", "KP_Subtract"},
    {"NumpadMultiply", "KP_Multiply"},
    {"NumpadDivide", "KP_Divide"},
    {"NumpadDecimal", "KP_Delete"},
    {"NumpadEnter", "KP_Enter"},
    {"NumpadEqual", "KP_Equal"},
    {"MediaPlayPause", "XF86AudioPlay"},
    {"MediaStop", "XF86AudioStop"},
    {"MediaTrackNext", "XF86AudioNext"},
    {"MediaTrackPrevious", "XF86AudioPrev"},
    {"AudioVolumeUp", "XF86AudioRaiseVolume"},
    {"AudioVolumeDown", "XF86AudioLowerVolume"},
    {"AudioVolumeMute", "XF86AudioMute"},
    {"MediaSelect", "XF86AudioMedia"},
    {"LaunchMail", "XF86Mail"},
}};

// Tries the code forms in order. Letter codes lower-case their letter ("KeyQ" -> "q"). Digit codes
// keep the digit ("Digit7" -> "7"). F1 to F24 pass unchanged. Any other code is looked up in
// kNamedKeys. Anything else gives nullopt, such as "Keyq", "Key" alone or "Digit10".
std::optional<std::string> x_key_name(const std::string& key) {
  if (key.size() == 4 && key.starts_with("Key") && key[3] >= 'A' && key[3] <= 'Z') {
    return std::string(1, static_cast<char>(key[3] - 'A' + 'a'));
  }
  if (key.size() == 6 && key.starts_with("Digit") && key[5] >= '0' && key[5] <= '9') {
    return key.substr(5);
  }
  // Accepts only "F" followed by one or two digits with no leading zero: "F12" passes, while "F0",
  // "F05" and "F25" fail the checks below. The size limit keeps stoi to at most two digits.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    const std::string number = key.substr(1);
    if (number.find_first_not_of("0123456789") == std::string::npos && number[0] != '0') {
      const int n = std::stoi(number);
      if (n >= 1 && n <= 24) return key;
    }
  }
  // Each call scans the 58 pairs in order, so the first pair whose code matches wins.
  for (const auto& [code, name] : kNamedKeys) {
    if (key == code) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

// Modifiers are always written in the fixed order Ctrl, Alt, Shift, Super, so one key combination
// always yields one string. The duplicate check in add depends on this. For example,
// kShift|kControl with "KeyA" gives "<Ctrl><Shift>a".
std::optional<std::string> accelerator_for(const Shortcut& shortcut) {
  auto key = x_key_name(shortcut.key);
  if (!key) return std::nullopt;
  std::string accelerator;
  if (shortcut.modifiers & kControl) accelerator += "<Ctrl>";
  if (shortcut.modifiers & kAlt) accelerator += "<Alt>";
  if (shortcut.modifiers & kShift) accelerator += "<Shift>";
  if (shortcut.modifiers & kSuper) accelerator += "<Super>";
  return accelerator + *key;
}

// Initialising here means keybinder is set up before add can bind anything through this object.
GlobalShortcuts::GlobalShortcuts() {
  keybinder_init();
  // Shortcuts name physical keys: Shift+Backquote is the Backquote key with Shift held. In the
  // default "cooked" mode keybinder would expect the shifted symbol (asciitilde) and never fire.
  keybinder_set_use_cooked_accelerators(FALSE);
}

// Unbinds with the same callback that keybinder_bind was given, one entry per accelerator recorded
// in bound_.
GlobalShortcuts::~GlobalShortcuts() {
  for (const auto& [accelerator, shortcut] : bound_) {
    keybinder_unbind(accelerator.c_str(), &GlobalShortcuts::on_key);
  }
}

// Checks run in this order: a key with no X name, a duplicate within this object, no display
// support, then the grab itself. Only a successful grab is recorded, so bound_ holds exactly the
// accelerators bound to on_key. Returns nullopt on success, otherwise the error text.
std::optional<std::string> GlobalShortcuts::add(const Shortcut& shortcut) {
  auto accelerator = accelerator_for(shortcut);
  if (!accelerator) return "Unsupported key " + shortcut.key;
  if (bound_.contains(*accelerator)) return "Shortcut " + *accelerator + " is already registered";
  if (!keybinder_supported()) return "Global shortcuts need an X11 display";
  // this is keybinder's user data, so the object must stay alive while its grabs exist; the
  // destructor unbinds them for that reason.
  if (!keybinder_bind(accelerator->c_str(), &GlobalShortcuts::on_key, this)) {
    return "Failed to bind " + *accelerator;
  }
  bound_.emplace(*accelerator, shortcut);
  return std::nullopt;
}

void GlobalShortcuts::set_handler(std::function<void(const Shortcut&, KeyState)> handler) {
  handler_ = std::move(handler);
}

// keybinder reports presses only.
void GlobalShortcuts::on_key(const char* keystring, void* self) {
  auto* shortcuts = static_cast<GlobalShortcuts*>(self);
  // The lookup uses keybinder's keystring as the key of bound_. Presses for accelerators not found
  // there are dropped, and so are all presses while no handler is set.
  auto it = shortcuts->bound_.find(keystring);
  if (it == shortcuts->bound_.end() || !shortcuts->handler_) return;
  // The handler receives its own copy, independent of the map entries its own calls may change.
  const Shortcut shortcut = it->second;  // the handler may register more shortcuts
  shortcuts->handler_(shortcut, KeyState::kPressed);
}

}  // namespace quillmere
