/*
 * Checks parse_shortcut and format_shortcut against tables of shortcut texts. Each valid text must
 * give the expected modifier bits and canonical key name, and formatting that result must parse
 * back to an equal Shortcut. Each invalid text must give nullopt. Paired spellings must parse
 * equal, and changing a modifier or the key must make them unequal. Every table row runs as a
 * separate value-parameterised gtest case.
 */
#include <gtest/gtest.h>

#include "shortcut.h"
#include "shortcut_text.h"

namespace quillmere {
namespace {

// Shortcut texts as test-name suffixes: CTest's test lists cannot hold ";" or "\\".
std::string printable(const char* text) {
  // Swaps each ';' and '\\' for a word and copies every other character. For example, "alt+;"
  // becomes "alt+<semicolon>".
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == ';') out += "<semicolon>";
    else if (*c == '\\') out += "<backslash>";
    else out += *c;
  }
  return out;
}

struct ValidCase {
  const char* text;
  std::uint8_t modifiers;
  const char* key;
  // gtest uses this printer to name the parameter in its output. Only the text is printed, passed
  // through printable.
  friend std::ostream& operator<<(std::ostream& out, const ValidCase& c) { return out << printable(c.text); }
};

class ValidShortcut : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidShortcut, ParsesToModifiersAndCanonicalKey) {
  const ValidCase& c = GetParam();
  const std::optional<Shortcut> parsed = parse_shortcut(c.text);
  // ASSERT ends the test on failure, so the parsed-> dereferences below never reach an empty
  // optional.
  ASSERT_TRUE(parsed.has_value()) << c.text;
  EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
  EXPECT_EQ(parsed->key, c.key) << c.text;
  // The canonical text denotes the same shortcut.
  EXPECT_EQ(parse_shortcut(format_shortcut(*parsed)), parsed) << format_shortcut(*parsed);
}

// The rows cover several cases: modifier aliases folding into one bit (control→kControl; command,
// super and cmd→kSuper; every CmdOrCtrl spelling→kControl), repeated modifiers that add nothing,
// blanks around tokens, each punctuation character and its name giving one key, case-insensitive
// names, and short forms such as esc→Escape and up→ArrowUp.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ValidShortcut,
    ::testing::Values(
        ValidCase{"ctrl+alt+space", kControl | kAlt, "Space"},
        ValidCase{"a", 0, "KeyA"},
        ValidCase{"Z", 0, "KeyZ"},
        ValidCase{"7", 0, "Digit7"},
        ValidCase{"  Shift +  Ctrl + KeyQ ", kShift | kControl, "KeyQ"},
        ValidCase{"option+digit0", kAlt, "Digit0"},
        ValidCase{"control+command+super+cmd+x", kControl | kSuper, "KeyX"},
        ValidCase{"CmdOrCtrl+k", kControl, "KeyK"},
        ValidCase{"cmdorcontrol+commandorctrl+commandorcontrol+k", kControl, "KeyK"},
        ValidCase{"ctrl+ctrl+shift+a", kControl | kShift, "KeyA"},
        ValidCase{"alt+`", kAlt, "Backquote"},
        ValidCase{"alt+-", kAlt, "Minus"},
        ValidCase{"alt+=", kAlt, "Equal"},
        ValidCase{"alt+[", kAlt, "BracketLeft"},
        ValidCase{"alt+]", kAlt, "BracketRight"},
        ValidCase{"alt+\\", kAlt, "Backslash"},
        ValidCase{"alt+;", kAlt, "Semicolon"},
        ValidCase{"alt+'", kAlt, "Quote"},
        ValidCase{"alt+,", kAlt, "Comma"},
        ValidCase{"alt+.", kAlt, "Period"},
        ValidCase{"alt+/", kAlt, "Slash"},
        ValidCase{"alt+BACKQUOTE", kAlt, "Backquote"},
        ValidCase{"alt+backslash", kAlt, "Backslash"},
        ValidCase{"alt+semicolon", kAlt, "Semicolon"},
        ValidCase{"shift+enter", kShift, "Enter"},
        ValidCase{"shift+tab", kShift, "Tab"},
        ValidCase{"esc", 0, "Escape"},
        ValidCase{"escape", 0, "Escape"},
        ValidCase{"ctrl+backspace", kControl, "Backspace"},
        ValidCase{"ctrl+delete", kControl, "Delete"},
        ValidCase{"ctrl+insert", kControl, "Insert"},
        ValidCase{"ctrl+home", kControl, "Home"},
        ValidCase{"ctrl+end", kControl, "End"},
        ValidCase{"ctrl+pageup", kControl, "PageUp"},
        ValidCase{"ctrl+PageDown", kControl, "PageDown"},
        ValidCase{"alt+up", kAlt, "ArrowUp"},
        ValidCase{"alt+down", kAlt, "ArrowDown"},
        ValidCase{"alt+left", kAlt, "ArrowLeft"},
        ValidCase{"alt+right", kAlt, "ArrowRight"},
        ValidCase{"alt+ArrowUp", kAlt, "ArrowUp"},
        ValidCase{"alt+arrowright", kAlt, "ArrowRight"},
        ValidCase{"capslock", 0, "CapsLock"},
        ValidCase{"f1", 0, "F1"},
        ValidCase{"shift+F12", kShift, "F12"},
        ValidCase{"F24", 0, "F24"},
        ValidCase{"ctrl+numpad5", kControl, "Numpad5"},
        ValidCase{"ctrl+NumpadAdd", kControl, "NumpadAdd"},
        ValidCase{"ctrl+numpadenter", kControl, "NumpadEnter"},
        ValidCase{"ctrl+numpaddecimal", kControl, "NumpadDecimal"},
        ValidCase{"mediaplaypause", 0, "MediaPlayPause"},
        ValidCase{"MediaTrackNext", 0, "MediaTrackNext"},
        ValidCase{"audiovolumeup", 0, "AudioVolumeUp"}));

// Each of these texts must be refused.
class InvalidShortcut : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidShortcut, IsRefused) { EXPECT_EQ(parse_shortcut(GetParam()), std::nullopt) << GetParam(); }

// The rows include empty or blank text and empty tokens around '+'. They also include modifiers
// with no key, a key before or after another key, and the names win, meta and hyper. Further rows
// cover F numbers outside 1 to 24 or with a leading zero, Key or Digit names longer than one
// character, a non-ASCII letter, and a trailing byte outside any key name.
INSTANTIATE_TEST_SUITE_P(
    Grammar, InvalidShortcut,
    ::testing::Values("", " ", "+", "ctrl+", "+a", "ctrl++a", "ctrl+ +a", "ctrl", "ctrl+shift",
                      "a+ctrl", "a+b", "ctrl+a+b", "space+enter", "win+a", "ctrl+win+a", "meta+a",
                      "ctrl+meta", "alt+win", "ctrl+f0", "f25", "f01", "ctrl+keyab", "digit10",
                      "ctrl+hyper+a", "ctrl+ä", "numpad", "ctrl+a\xff"));

struct EquivalentCase {
  const char* first;
  const char* second;
  // Prints both spellings joined by "==" so a failing row shows which pair it was.
  friend std::ostream& operator<<(std::ostream& out, const EquivalentCase& c) {
    return out << c.first << " == " << c.second;
  }
};

class EquivalentShortcuts : public ::testing::TestWithParam<EquivalentCase> {};

TEST_P(EquivalentShortcuts, DenoteTheSameShortcut) {
  const auto first = parse_shortcut(GetParam().first);
  // This assert is needed because two failed parses are both nullopt and would compare equal.
  // Without it, a pair that neither parses could pass.
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, parse_shortcut(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(Grammar, EquivalentShortcuts,
                         ::testing::Values(EquivalentCase{"ctrl+shift+a", "Shift+Ctrl+KeyA"},
                                           EquivalentCase{"cmdorctrl+1", "control+digit1"},
                                           EquivalentCase{"option+esc", "ALT+Escape"},
                                           EquivalentCase{"super+up", "cmd+arrowup"},
                                           EquivalentCase{"command+/", "super+slash"},
                                           EquivalentCase{"ctrl+alt+ctrl+space", "alt+control+SPACE"}));

// Complements the equivalence table by showing that equality compares both the modifier bits and
// the key. super and ctrl are distinct bits, not aliases of each other.
TEST(ShortcutGrammar, DifferentModifiersOrKeysDiffer) {
  EXPECT_NE(parse_shortcut("ctrl+a"), parse_shortcut("ctrl+shift+a"));
  EXPECT_NE(parse_shortcut("ctrl+a"), parse_shortcut("ctrl+b"));
  EXPECT_NE(parse_shortcut("super+a"), parse_shortcut("ctrl+a"));
}

}  // namespace
}  // namespace quillmere
