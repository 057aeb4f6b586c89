// Matching of query expressions against index entries.
//
// Terms, by mode:
//   wildcard: a term without * or ? matches anywhere in the text (narrowed by match_prefix,
//             match_suffix, match_whole_word); with them it must match the whole text, * standing
//             for any run of characters (also none) and ? for exactly one character.
//   regex:    an RE2 regular expression that must match somewhere in the text (use ^ and $ to
//             anchor it); linear time, so no pattern can hang the service.
// Case: unless case_sensitive, text and term are compared by their simple lower-case mapping
// (regex: RE2's case folding).
// The text is the entry's name or its full path; with the pinyin plugins, a name with Chinese
// characters is also tried in its pinyin or initials form (see pinyin.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/index.h"
#include "search/bulk_scan.h"
#include "search/condition.h"
#include "search/expression.h"

namespace re2 {
class RE2;
class FilteredRE2;
}

namespace quillmere {

struct MatchOptions {
  MatchMode mode = MatchMode::wildcard;
  bool case_sensitive = false;
  WildcardParam wildcard;
  SearchBy field = SearchBy::name;
  bool plugin_base = true;
  bool plugin_pinyin = false;
  bool plugin_initials = false;
};

class TermMatcher {
 public:
  // Empty on success; otherwise the error for an invalid regular expression.
  static std::optional<std::string> compile(std::string_view term, const MatchOptions& options, TermMatcher& out);
  TermMatcher();
  ~TermMatcher();
  TermMatcher(TermMatcher&&) noexcept;
  TermMatcher& operator=(TermMatcher&&) noexcept;

  // text must already be transformed by fold_flags().
  bool matches(std::string_view text) const;
  unsigned fold_flags() const { return fold_flags_; }
  // A wildcard term without * or ?: found by a plain substring search.
  bool is_plain() const { return plain_; }
  const std::string& needle() const { return needle_; }
  // Whether a hit of the plain needle at pos in text satisfies prefix, suffix and whole word.
  bool accepts_hit(std::string_view text, std::size_t pos) const;
  // Regex only: lower-case ASCII strings of which any match must contain at least one (RE2's
  // prefilter); empty when the pattern needs none, so every text must be tried.
  const std::vector<std::string>& required_atoms() const { return atoms_; }
  // Regex only: whether a text holding exactly the atoms numbered in `found` may match.
  bool atoms_may_match(const std::vector<int>& found) const;

 private:
  MatchMode mode_ = MatchMode::wildcard;
  unsigned fold_flags_ = 0;
  bool plain_ = true;
  bool prefix_ = false, suffix_ = false, whole_word_ = false;
  std::string needle_;  // plain term, or the wildcard pattern
  std::unique_ptr<re2::RE2> re_;
  std::vector<std::string> atoms_;
  std::unique_ptr<re2::FilteredRE2> filter_;
};

struct MatchScratch {
  std::string path, variant, folded;
};

class QueryMatcher {
 public:
  // Empty on success; otherwise "<field_name>: <error>".
  std::optional<std::string> compile(const Expr& expr, const MatchOptions& options, const char* field_name);

  bool matches(const Index& index, std::uint32_t entry, MatchScratch& scratch) const;
  // Sets bit i of bits (sized for index.entry_count()) for every matching searchable entry.
  void match_all(const Index& index, std::vector<std::uint64_t>& bits) const;

 private:
  struct Node {
    Expr::Op op = Expr::Op::all;
    int term = -1;
    std::vector<Node> operands;
  };
  bool eval(const Node& node, const Index& index, std::uint32_t entry, MatchScratch& scratch) const;
  bool term_matches(const TermMatcher& term, const Index& index, std::uint32_t entry, MatchScratch& scratch) const;
  void term_bits(const TermMatcher& term, const Index& index, std::vector<std::uint64_t>& bits) const;
  bool narrowed_bits(const TermMatcher& term, const Index& index, std::vector<std::uint64_t>& bits) const;
  void confirm(const TermMatcher& term, const Index& index, const std::vector<std::uint64_t>& candidates,
               std::vector<std::uint64_t>& bits) const;
  void node_bits(const Node& node, const Index& index, std::vector<std::uint64_t>& bits) const;

  MatchOptions options_;
  std::vector<TermMatcher> terms_;
  Node root_;
};

}  // namespace quillmere
