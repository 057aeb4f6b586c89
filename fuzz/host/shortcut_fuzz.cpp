// Parsing shortcut texts never crashes, and a parsed shortcut re-parsed from its canonical
// text gives the same value. Aborts on any violation.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shortcut.h"
#include "shortcut_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<quillmere::Shortcut> parsed = quillmere::parse_shortcut(text);
  if (!parsed) return 0;
  if (parsed->key.empty() || (parsed->modifiers & ~0x0F) != 0) std::abort();
  const std::optional<quillmere::Shortcut> again = quillmere::parse_shortcut(quillmere::format_shortcut(*parsed));
  if (again != parsed) std::abort();
  return 0;
}
