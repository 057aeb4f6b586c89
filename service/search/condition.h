// SearchCondition, the JSON body of a name search, read into a checked struct. Every field may
// be absent (or null) and then takes its default; a field of the wrong type or an unknown enum
// value is an error naming the field. Unknown fields are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "index/index.h"

namespace quillmere {

enum class MatchMode { wildcard, regex };
enum class SearchBy { name, full_path };

// The six wildcard options; they apply only in wildcard mode, to search_content (path honours
// only match_diacritics). A regular expression always sees the text as it is.
//   match_prefix:       a term without wildcards must match at the start of the text.
//   match_suffix:       a term without wildcards must match at the end of the text.
//   match_whole_word:   a term without wildcards must match a run bounded on both sides by the
//                       text's edge or a character that is not a letter, mark or digit.
//                       (A term with * or ? always matches the whole text; these three do not
//                       change it.)
//   match_diacritics:   accents are significant (é differs from e). Off, both text and term are
//                       compared with diacritics removed (canonical decomposition to the base
//                       letter, combining marks dropped).
//   ignore_punctuation: punctuation (Unicode categories P*) is removed from text and term
//                       before comparing; * and ? in the term keep their wildcard meaning.
//   ignore_whitespace:  white space is removed from text and term before comparing.
struct WildcardParam {
  bool match_prefix = false;
  bool match_suffix = false;
  bool match_whole_word = false;
  bool match_diacritics = false;
  bool ignore_punctuation = false;
  bool ignore_whitespace = false;
};

struct Condition {
  std::string search_content;
  MatchMode mode = MatchMode::wildcard;
  bool case_sensitive = false;
  SearchBy search_by = SearchBy::name;
  SortKey sort_by = SortKey::modified;
  bool sort_asc = false;
  // content_plugin: "" (the text itself), "pinyin" (Chinese characters spelled in pinyin),
  // "pinyin_first_letter" (their initials). A term matches when it matches any chosen form; an
  // empty list counts as the text itself.
  bool plugin_base = true;
  bool plugin_pinyin = false;
  bool plugin_initials = false;
  int kind = 0;  // 0 folders and files, 1 folders, 2 files
  std::int64_t start = 0;
  std::int64_t end = 9;  // inclusive
  std::optional<std::string> path;
  MatchMode path_mode = MatchMode::wildcard;
  WildcardParam wildcard;
  std::vector<std::string> ext;  // lower-case, without leading dots; empty: any
  std::optional<std::int64_t> modified_left, modified_right;  // FILETIME ticks, inclusive
  std::optional<double> size_left, size_right;                // bytes, inclusive
};

struct ConditionRead {
  std::optional<Condition> condition;
  std::string error;  // "<field>: <what is wrong>" when condition is empty
};

ConditionRead read_condition(const nlohmann::json& body);

// Everything that decides which entries match (not the window nor the order), as text.
std::string match_key(const Condition& condition);

}  // namespace quillmere
