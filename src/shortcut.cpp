// Shortcut texts: tokens joined by "+", each trimmed and compared without regard to case.
// Every token but the last is a modifier; the last is the key.
//
// Canonical key names (the DOM KeyboardEvent.code form, which the GTK shell maps to keysyms):
//   KeyA..KeyZ          from a..z and keya..keyz
//   Digit0..Digit9      from 0..9 and digit0..digit9
//   Backquote Minus Equal BracketLeft BracketRight Backslash Semicolon Quote Comma Period Slash
//                       from ` - = [ ] \ ; ' , . / and from their names
//   Space Enter Tab Escape Backspace Delete Insert Home End PageUp PageDown CapsLock
//                       ("esc" for Escape)
//   ArrowUp ArrowDown ArrowLeft ArrowRight   (also "up", "down", "left", "right")
//   F1..F24
//   Numpad0..Numpad9 NumpadAdd NumpadSubtract NumpadMultiply NumpadDivide NumpadDecimal
//   NumpadEnter NumpadEqual
//   MediaPlayPause MediaStop MediaTrackNext MediaTrackPrevious
//   AudioVolumeUp AudioVolumeDown AudioVolumeMute
// Every canonical name is itself accepted as a key token, so a formatted shortcut re-parses.
#include <cctype>
#include <string>
#include <utility>

#include "shortcut.h"
#include "shortcut_text.h"

namespace quillmere {
namespace {

std::string_view trim(std::string_view token) {
  auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!token.empty() && is_space(token.front())) token.remove_prefix(1);
  while (!token.empty() && is_space(token.back())) token.remove_suffix(1);
  return token;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::uint8_t> modifier_of(const std::string& token) {
  static constexpr std::pair<const char*, std::uint8_t> kModifiers[] = {
      {"alt", kAlt},
      {"option", kAlt},
      {"ctrl", kControl},
      {"control", kControl},
      {"shift", kShift},
      {"super", kSuper},
      {"cmd", kSuper},
      {"command", kSuper},
      // The platform's primary command modifier: Control everywhere but macOS.
      {"cmdorctrl", kControl},
      {"cmdorcontrol", kControl},
      {"commandorctrl", kControl},
      {"commandorcontrol", kControl},
  };
  for (const auto& [name, bit] : kModifiers) {
    if (token == name) return bit;
  }
  return std::nullopt;
}

// Names that are neither a letter, a digit nor an F key, with their canonical form.
constexpr std::pair<const char*, const char*> kNamedKeys[] = {
    {"`", "Backquote"},          {"backquote", "Backquote"},
    {"-", "Minus"},              {"minus", "Minus"},
    {"=", "Equal"},              {"equal", "Equal"},
    {"[", "BracketLeft"},        {"bracketleft", "BracketLeft"},
    {"]", "BracketRight"},       {"bracketright", "BracketRight"},
    {"\\", "Backslash"},         {"backslash", "Backslash"},
    {";", "Semicolon"},          {"semicolon", "Semicolon"},
    {"'", "Quote"},              {"quote", "Quote"},
    {",", "Comma"},              {"comma", "Comma"},
    {".", "Period"},             {"period", "Period"},
    {"/", "Slash"},              {"slash", "Slash"},
    {"space", "Space"},          {"enter", "Enter"},
    {"tab", "Tab"},              {"esc", "Escape"},
    {"escape", "Escape"},        {"backspace", "Backspace"},
    {"delete", "Delete"},        {"insert", "Insert"},
    {"home", "Home"},            {"end", "End"},
    {"pageup", "PageUp"},        {"pagedown", "PageDown"},
    {"capslock", "CapsLock"},    {"up", "ArrowUp"},
    {"arrowup", "ArrowUp"},      {"down", "ArrowDown"},
    {"arrowdown", "ArrowDown"},  {"left", "ArrowLeft"},
    {"arrowleft", "ArrowLeft"},  {"right", "ArrowRight"},
    {"arrowright", "ArrowRight"},
    {"numpadadd", "NumpadAdd"},  {"numpadsubtract", "NumpadSubtract"},
    {"numpadmultiply", "NumpadMultiply"},
    {"numpaddivide", "NumpadDivide"},
    {"numpaddecimal", "NumpadDecimal"},
    {"numpadenter", "NumpadEnter"},
    {"numpadequal", "NumpadEqual"},
    {"mediaplaypause", "MediaPlayPause"},
};

constexpr std::pair<const char*, const char*> kMoreMediaKeys[] = {
    {"mediastop", "MediaStop"},
    {"mediatracknext", "MediaTrackNext"},
    {"mediatrackprevious", "MediaTrackPrevious"},
    {"audiovolumeup", "AudioVolumeUp"},
    {"audiovolumedown", "AudioVolumeDown"},
    {"audiovolumemute", "AudioVolumeMute"},
};

bool is_lower_letter(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "f1".."f24" -> 1..24.
std::optional<int> function_key_number(const std::string& token) {
  if (token.size() < 2 || token.size() > 3 || token[0] != 'f' || token[1] == '0') return std::nullopt;
  int number = 0;
  for (std::size_t i = 1; i < token.size(); ++i) {
    if (!is_digit(token[i])) return std::nullopt;
    number = number * 10 + (token[i] - '0');
  }
  if (number < 1 || number > 24) return std::nullopt;
  return number;
}

std::optional<std::string> key_of(const std::string& token) {
  if (token.size() == 1 && is_lower_letter(token[0])) {
    return std::string("Key") + static_cast<char>(std::toupper(token[0]));
  }
  if (token.size() == 1 && is_digit(token[0])) return std::string("Digit") + token[0];
  if (token.size() == 4 && token.starts_with("key") && is_lower_letter(token[3])) {
    return std::string("Key") + static_cast<char>(std::toupper(token[3]));
  }
  if (token.size() == 6 && token.starts_with("digit") && is_digit(token[5])) {
    return std::string("Digit") + token[5];
  }
  if (token.size() == 7 && token.starts_with("numpad") && is_digit(token[6])) {
    return std::string("Numpad") + token[6];
  }
  if (auto number = function_key_number(token)) return "F" + std::to_string(*number);
  for (const auto& [name, code] : kNamedKeys) {
    if (token == name) return std::string(code);
  }
  for (const auto& [name, code] : kMoreMediaKeys) {
    if (token == name) return std::string(code);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Shortcut> parse_shortcut(std::string_view text) {
  Shortcut shortcut;
  bool have_key = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string token =
        lower(trim(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
    // Nothing may follow the key, and "win"/"meta" name neither a modifier nor a key here.
    if (token.empty() || have_key) return std::nullopt;
    if (auto bit = modifier_of(token)) {
      shortcut.modifiers |= *bit;
    } else if (auto key = key_of(token)) {
      shortcut.key = std::move(*key);
      have_key = true;
    } else {
      return std::nullopt;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!have_key) return std::nullopt;
  return shortcut;
}

std::string format_shortcut(const Shortcut& shortcut) {
  std::string text;
  if (shortcut.modifiers & kAlt) text += "Alt+";
  if (shortcut.modifiers & kControl) text += "Control+";
  if (shortcut.modifiers & kShift) text += "Shift+";
  if (shortcut.modifiers & kSuper) text += "Super+";
  return text + shortcut.key;
}

}  // namespace quillmere
