// The canonical text of a parsed shortcut (used by tests and the fuzz target to check that
// parsing is stable, and handy in log lines of our own).
#pragma once

#include <string>

#include "shortcut.h"

namespace quillmere {

// "Alt+Control+Shift+Super+<key>" with only the modifiers that are set, in that order;
// parse_shortcut(format_shortcut(s)) == s for every s that parse_shortcut produced.
std::string format_shortcut(const Shortcut& shortcut);

}  // namespace quillmere
