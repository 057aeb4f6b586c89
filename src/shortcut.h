// Shortcut texts of config.json's hot keys, e.g. "ctrl+alt+space" or "Shift+Ctrl+KeyA".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Modifier bits. "cmdorctrl" and its spellings resolve to kControl on Linux.
enum Modifier : std::uint8_t {
  kAlt = 1 << 0,
  kControl = 1 << 1,
  kShift = 1 << 2,
  kSuper = 1 << 3,
};

// A parsed shortcut. `key` is the canonical key name in the DOM `KeyboardEvent.code` form
// ("KeyA", "Digit1", "Space", "ArrowUp", "F5", "Backquote", "Numpad0", "MediaPlayPause", ...),
// so two texts denote the same shortcut exactly when their parsed values compare equal.
struct Shortcut {
  std::uint8_t modifiers = 0;
  std::string key;

  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// Parses a shortcut text. Returns nullopt for any text the grammar refuses (empty tokens, no key,
// two keys, a key before a modifier, "win"/"meta", unknown names). Never throws.
std::optional<Shortcut> parse_shortcut(std::string_view text);

}  // namespace quillmere
