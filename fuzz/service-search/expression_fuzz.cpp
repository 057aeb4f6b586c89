// Any text as search_content: the expression parser, then the matcher in wildcard and regex
// mode over a small index. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sample_index.h"
#include "search/matcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmere;
  if (size > 4096) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ExprParse parsed = parse_expression(text);
  if (!parsed.expr) return 0;
  auto index = fuzzing::sample_index();
  // The first byte picks the options, so every combination gets exercised.
  unsigned pick = size > 0 ? data[0] : 0;
  MatchOptions options;
  options.mode = (pick & 1) ? MatchMode::regex : MatchMode::wildcard;
  options.case_sensitive = pick & 2;
  options.field = (pick & 4) ? SearchBy::full_path : SearchBy::name;
  options.plugin_pinyin = pick & 8;
  options.plugin_initials = pick & 16;
  options.wildcard.match_prefix = pick & 32;
  options.wildcard.match_whole_word = pick & 64;
  options.wildcard.ignore_punctuation = pick & 128;
  options.wildcard.ignore_whitespace = pick & 32;
  options.wildcard.match_diacritics = pick & 64;
  options.wildcard.match_suffix = pick & 128;
  QueryMatcher matcher;
  if (matcher.compile(*parsed.expr, options, "search_content")) return 0;
  std::vector<std::uint64_t> bits;
  matcher.match_all(*index, bits);
  MatchScratch scratch;
  for (std::uint32_t i = 0; i < index->entry_count(); ++i) {
    bool one = matcher.matches(*index, i, scratch);
    bool all = (bits[i / 64] >> (i % 64)) & 1;
    // The bulk pass and the single-entry check must agree on every searchable entry.
    if (!index->is_root(i) && one != all) __builtin_trap();
  }
  return 0;
}
