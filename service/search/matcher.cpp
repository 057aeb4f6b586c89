/*
 * Matches query terms against index entries. TermMatcher compiles one term either into an RE2
 * regex, optionally with a FilteredRE2 prefilter of required atoms, or into a folded needle with
 * wildcard and prefix/suffix/whole-word rules. QueryMatcher compiles every term of an Expr and
 * mirrors the tree as Nodes that index into terms_. It answers either one entry at a time through
 * eval(), or for the whole index as bitsets through node_bits(). There a term first tries to
 * narrow the entries through the folded-name arena and trigram filter, and worker threads then
 * confirm candidates with term_matches(). match_all() finally keeps only the bits the index marks
 * searchable.
 */
#include "search/matcher.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "index/text_fold.h"
#include "search/pinyin.h"

namespace quillmere {
namespace {

bool has_wildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// The pattern with each literal run transformed by flags; * and ? kept.
std::string fold_pattern(std::string_view pattern, unsigned flags) {
  std::string out;
  std::size_t start = 0;
  // The loop runs until start passes the end, so a pattern ending in * still folds its empty final
  // literal. With kLower, "AB*c?" gives "ab*c?".
  while (start <= pattern.size()) {
    std::size_t wild = pattern.find_first_of("*?", start);
    std::string_view literal = pattern.substr(start, wild == std::string_view::npos ? wild : wild - start);
    text::fold(literal, flags, out);
    if (wild == std::string_view::npos) break;
    out += pattern[wild];
    start = wild + 1;
  }
  return out;
}

// Whole-text match of a pattern with * (any run) and ? (one code point); linear backtracking to
// the last *, so at worst |pattern| x |text| steps.
bool glob_match(std::string_view pattern, std::string_view text) {
  // star_p and star_t remember the last * and how far into the text it reaches. On a mismatch the
  // * takes one more code point and matching resumes after it. Pattern a*c on abxc: a matches, the
  // * first spans nothing, then b, then bx, until c matches.
  std::size_t p = 0, t = 0, star_p = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_t = t;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      text::next_code_point(text, t);
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      text::next_code_point(text, star_t);
      t = star_t;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars have been skipped, so abc* matches abc.
  return p == pattern.size();
}

// Steps back over at most three UTF-8 continuation bytes (10xxxxxx) to the lead byte of the code
// point that ends at pos, then decodes forward from it. pos must be above 0.
char32_t code_point_before(std::string_view s, std::size_t pos) {
  std::size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  std::size_t i = start;
  return text::next_code_point(s, i);
}

}  // namespace

TermMatcher::TermMatcher() = default;
TermMatcher::~TermMatcher() = default;
TermMatcher::TermMatcher(TermMatcher&&) noexcept = default;
TermMatcher& TermMatcher::operator=(TermMatcher&&) noexcept = default;

// Fills out in place. An error text is returned only for an invalid regular expression; a wildcard
// term always compiles.
std::optional<std::string> TermMatcher::compile(std::string_view term, const MatchOptions& options, TermMatcher& out) {
  out.mode_ = options.mode;
  if (options.mode == MatchMode::regex) {
    RE2::Options re_options;
    re_options.set_case_sensitive(options.case_sensitive);
    re_options.set_log_errors(false);
    re_options.set_max_mem(64 << 20);
    out.re_ = std::make_unique<RE2>(re2::StringPiece(term.data(), term.size()), re_options);
    if (!out.re_->ok()) return "invalid regular expression \"" + std::string(term) + "\": " + out.re_->error();
    out.plain_ = false;
    out.fold_flags_ = 0;
    // FilteredRE2 extracts literal atoms of at least 3 bytes from the expression. The prefilter is
    // kept only when three things hold: there are atoms, AllPotentials with nothing found passes
    // nothing (so no match can avoid the atoms), and every atom is ASCII. narrowed_bits searches
    // the atoms in the lower-cased, mark-stripped arena.
    auto filter = std::make_unique<re2::FilteredRE2>(/*min_atom_len=*/3);
    int id = 0;
    if (filter->Add(re2::StringPiece(term.data(), term.size()), re_options, &id) == RE2::NoError) {
      std::vector<std::string> atoms;
      filter->Compile(&atoms);
      std::vector<int> passes_without_atoms;
      filter->AllPotentials({}, &passes_without_atoms);
      bool ascii = std::all_of(atoms.begin(), atoms.end(), [](const std::string& a) { return text::is_ascii(a); });
      if (!atoms.empty() && passes_without_atoms.empty() && ascii) {
        out.atoms_ = std::move(atoms);
        out.filter_ = std::move(filter);
      }
    }
    return std::nullopt;
  }
  const WildcardParam& w = options.wildcard;
  // The same flags later fold each entry's text in term_matches(), so needle and text are compared
  // in one form.
  unsigned flags = 0;
  if (!options.case_sensitive) flags |= text::kLower;
  if (!w.match_diacritics) flags |= text::kStripMarks;
  if (w.ignore_punctuation) flags |= text::kDropPunctuation;
  if (w.ignore_whitespace) flags |= text::kDropWhitespace;
  out.fold_flags_ = flags;
  // A term with * or ? keeps its wildcards and glob_match must match it against the whole text;
  // any other term is a substring needle.
  out.plain_ = !has_wildcards(term);
  out.needle_ = out.plain_ ? text::folded(term, flags) : fold_pattern(term, flags);
  out.prefix_ = w.match_prefix;
  out.suffix_ = w.match_suffix;
  out.whole_word_ = w.match_whole_word;
  return std::nullopt;
}

// found lists the indices of the atoms present in one entry. With no filter, every entry may
// match.
bool TermMatcher::atoms_may_match(const std::vector<int>& found) const {
  if (!filter_) return true;
  std::vector<int> passing;
  filter_->AllPotentials(found, &passing);
  return !passing.empty();
}

// pos is the byte offset of needle_ in text. Whole-word checks the code points just before and
// just after the hit: needle cat in "a cat." at pos 2 passes, but in "cats" at 0 it fails on the
// s.
bool TermMatcher::accepts_hit(std::string_view text, std::size_t pos) const {
  std::size_t end = pos + needle_.size();
  if (prefix_ && pos != 0) return false;
  if (suffix_ && end != text.size()) return false;
  if (whole_word_) {
    if (pos > 0 && text::is_word_char(code_point_before(text, pos))) return false;
    if (end < text.size()) {
      std::size_t i = end;
      if (text::is_word_char(text::next_code_point(text, i))) return false;
    }
  }
  return true;
}

bool TermMatcher::matches(std::string_view text) const {
  if (re_) return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *re_);
  if (!plain_) return glob_match(needle_, text);
  // Each flag combination gets its own shortcut; prefix together with suffix means the text must
  // equal the needle.
  if (!prefix_ && !suffix_ && !whole_word_) return text.find(needle_) != std::string_view::npos;
  if (prefix_ && !whole_word_) return text.starts_with(needle_) && (!suffix_ || text.size() == needle_.size());
  if (suffix_ && !whole_word_) return text.ends_with(needle_);
  // Whole-word tries every occurrence, overlapping ones included, because an early hit may touch a
  // word character while a later one does not.
  for (std::size_t pos = text.find(needle_); pos != std::string_view::npos; pos = text.find(needle_, pos + 1)) {
    if (accepts_hit(text, pos)) return true;
  }
  return false;
}

// collect_terms and build_node's counter walk the tree in the same depth-first order, so
// Node::term indexes terms_. The first term that fails to compile stops compilation, and its error
// is returned prefixed with field_name.
std::optional<std::string> QueryMatcher::compile(const Expr& expr, const MatchOptions& options, const char* field_name) {
  options_ = options;
  terms_.clear();
  std::vector<const Expr*> terms;
  collect_terms(expr, terms);
  for (const Expr* t : terms) {
    TermMatcher m;
    if (auto error = TermMatcher::compile(t->text, options, m)) return std::string(field_name) + ": " + *error;
    terms_.push_back(std::move(m));
  }
  int next = 0;
  std::function<Node(const Expr&)> build_node = [&](const Expr& e) {
    Node n;
    n.op = e.op;
    if (e.op == Expr::Op::term) n.term = next++;
    for (const Expr& o : e.operands) n.operands.push_back(build_node(o));
    return n;
  };
  root_ = build_node(expr);
  return std::nullopt;
}

// The text is either the entry's name or its full path built into scratch. A name's han flag comes
// from the index; a path is scanned for Chinese characters only when a pinyin plugin would use the
// answer.
bool QueryMatcher::term_matches(const TermMatcher& term, const Index& index, std::uint32_t entry,
                                MatchScratch& s) const {
  const unsigned flags = term.fold_flags();
  constexpr unsigned kCaseAndMarks = text::kLower | text::kStripMarks;
  std::string_view base;
  bool han;
  if (options_.field == SearchBy::name) {
    base = index.name(entry);
    han = index.flags(entry) & EntryFlags::han;
  } else {
    s.path.clear();
    index.append_full_path(entry, s.path);
    base = s.path;
    han = (options_.plugin_pinyin || options_.plugin_initials) && text::has_han(base);
  }
  // Folds text by the term's flags. When the text is the name itself and the flags are exactly
  // lower plus strip-marks, the index's folded name is reused. For ASCII text that needs at most
  // those two flags, bytes are only lower-cased, since ASCII has no marks to strip. The result may
  // point into scratch, which the next call overwrites.
  auto transform = [&](std::string_view text, bool ascii) -> std::string_view {
    if (flags == 0) return text;
    if (options_.field == SearchBy::name && flags == kCaseAndMarks && text.data() == base.data())
      return index.folded_name(entry);
    s.folded.clear();
    if (ascii && (flags & ~kCaseAndMarks) == 0) {
      s.folded.assign(text);
      if (flags & text::kLower)
        for (char& c : s.folded)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      return s.folded;
    }
    text::fold(text, flags, s.folded);
    return s.folded;
  };
  // For names, the index's non_ascii flag stands in for a scan of the text.
  bool ascii = options_.field == SearchBy::name ? !(index.flags(entry) & EntryFlags::non_ascii) : text::is_ascii(base);
  // Without Chinese characters every plugin's form of the text is the text itself.
  if (!han || options_.plugin_base) {
    if (term.matches(transform(base, ascii))) return true;
    if (!han) return false;
  }
  // Then come the pinyin form and the initials form, each only when chosen; with only
  // pinyin_first_letter chosen, the first pass is skipped.
  for (bool initials : {false, true}) {
    if (initials ? !options_.plugin_initials : !options_.plugin_pinyin) continue;
    s.variant.clear();
    append_pinyin(base, initials, s.variant);
    std::string variant = s.variant;  // transform() reuses the scratch buffers
    if (term.matches(transform(variant, text::is_ascii(variant)))) return true;
  }
  return false;
}

// all_of and any_of stop early, so later operands are not evaluated once the answer is known.
bool QueryMatcher::eval(const Node& node, const Index& index, std::uint32_t entry, MatchScratch& s) const {
  switch (node.op) {
    case Expr::Op::all: return true;
    case Expr::Op::term: return term_matches(terms_[node.term], index, entry, s);
    case Expr::Op::not_: return !eval(node.operands[0], index, entry, s);
    case Expr::Op::and_:
      return std::all_of(node.operands.begin(), node.operands.end(),
                         [&](const Node& o) { return eval(o, index, entry, s); });
    case Expr::Op::or_:
      return std::any_of(node.operands.begin(), node.operands.end(),
                         [&](const Node& o) { return eval(o, index, entry, s); });
  }
  return false;
}

bool QueryMatcher::matches(const Index& index, std::uint32_t entry, MatchScratch& scratch) const {
  return eval(root_, index, entry, scratch);
}


// Sets bit i in bits for every set bit i of candidates that term_matches() confirms.
void QueryMatcher::confirm(const TermMatcher& term, const Index& index, const std::vector<std::uint64_t>& candidates,
                           std::vector<std::uint64_t>& bits) const {
  // The work is split on whole 64-entry words, so each worker writes only its own words of bits
  // and keeps its own scratch.
  parallel_blocks(index.entry_count(), [&](std::uint32_t begin, std::uint32_t end) {
    MatchScratch scratch;
    for (std::uint32_t w = begin / 64; w * 64 < end; ++w) {
      for (std::uint64_t word = candidates[w]; word; word &= word - 1) {
        std::uint32_t i = w * 64 + static_cast<std::uint32_t>(std::countr_zero(word));
        if (term_matches(term, index, i, scratch)) bits[w] |= std::uint64_t{1} << (i % 64);
      }
    }
  });
}

// Names only (no pinyin forms): the folded arena (lower case, no diacritics) narrows the entries
// to try. Folding maps each character on its own, so a name can only hold the term, or match a
// regular expression, if its folded form holds the folded term, or one of the expression's
// required atoms (ASCII, lower case; RE2's case-insensitive equivalents of ASCII letters fold to
// those letters too).
bool QueryMatcher::narrowed_bits(const TermMatcher& term, const Index& index, std::vector<std::uint64_t>& bits) const {
  // Only name searches over the base form alone qualify. Returning false makes term_bits fall back
  // to another path.
  if (options_.field != SearchBy::name || options_.plugin_pinyin || options_.plugin_initials || !options_.plugin_base)
    return false;
  constexpr unsigned kCaseAndMarks = text::kLower | text::kStripMarks;
  auto any = [](std::string_view, std::size_t) { return true; };
  std::vector<std::uint64_t> candidates(bits.size(), 0);
  if (term.is_plain()) {
    const unsigned flags = term.fold_flags();
    // A needle folded with punctuation or white space removed need not appear in one piece in the
    // arena's text, so such terms are not narrowed.
    if (term.needle().empty() || (flags & ~kCaseAndMarks) != 0) return false;
    if (flags == kCaseAndMarks) {  // the folded arena is exactly the text the term is matched against
      scan_arena(index.folded_arena(), index.folded_offsets(), term.needle(),
                 [&term](std::string_view text, std::size_t pos) { return term.accepts_hit(text, pos); }, bits,
                 &index.trigram_filter());
      return true;
    }
    // Case- or mark-sensitive terms: the loosely folded needle finds candidates, and confirm()
    // applies the exact rules to them.
    std::string loose = text::folded(term.needle(), kCaseAndMarks);
    if (loose.empty()) return false;
    scan_arena(index.folded_arena(), index.folded_offsets(), loose, any, candidates, &index.trigram_filter());
  } else if (!term.required_atoms().empty()) {
    const auto& atoms = term.required_atoms();
    // found[k] marks the entries that hold atom k, and the union of all of them is the first
    // candidate set.
    std::vector<std::vector<std::uint64_t>> found(atoms.size(), std::vector<std::uint64_t>(bits.size(), 0));
    for (std::size_t k = 0; k < atoms.size(); ++k) {
      scan_arena(index.folded_arena(), index.folded_offsets(), atoms[k], any, found[k], &index.trigram_filter());
      for (std::size_t w = 0; w < bits.size(); ++w) candidates[w] |= found[k][w];
    }
    // With several atoms the prefilter's and/or structure drops more (report.*\.pdf needs both).
    if (atoms.size() > 1) {
      std::vector<int> here;
      for (std::size_t w = 0; w < candidates.size(); ++w) {
        for (std::uint64_t word = candidates[w]; word; word &= word - 1) {
          // word & (~word + 1) isolates the lowest set bit: 0b1100 gives 0b0100.
          std::uint64_t bit = word & (~word + 1);
          here.clear();
          for (std::size_t k = 0; k < atoms.size(); ++k)
            if (found[k][w] & bit) here.push_back(static_cast<int>(k));
          if (!term.atoms_may_match(here)) candidates[w] &= ~bit;
        }
      }
    }
  } else {
    return false;
  }
  confirm(term, index, candidates, bits);
  return true;
}

// Tries narrowed_bits first, then a pinyin-aware narrowing for plain name needles. Otherwise it
// makes a full pass that calls term_matches on every entry.
void QueryMatcher::term_bits(const TermMatcher& term, const Index& index, std::vector<std::uint64_t>& bits) const {
  if (narrowed_bits(term, index, bits)) return;
  if (options_.field == SearchBy::name && term.is_plain() && !term.needle().empty() &&
      (term.fold_flags() & ~(text::kLower | text::kStripMarks)) == 0) {
    // Pinyin forms in play: the folded arena still decides for names without Chinese characters.
    std::vector<std::uint64_t> candidates(bits.size(), 0);
    std::string loose = text::folded(term.needle(), text::kLower | text::kStripMarks);
    if (!loose.empty()) {
      scan_arena(index.folded_arena(), index.folded_offsets(), loose, [](std::string_view, std::size_t) { return true; },
                 candidates, &index.trigram_filter());
      // Every entry with Chinese characters becomes a candidate, because its pinyin forms are not
      // in the arena.
      for (std::uint32_t i = 0; i < index.entry_count(); ++i)
        if (index.flags(i) & EntryFlags::han) candidates[i / 64] |= std::uint64_t{1} << (i % 64);
      confirm(term, index, candidates, bits);
      return;
    }
  }
  parallel_blocks(index.entry_count(), [&](std::uint32_t begin, std::uint32_t end) {
    MatchScratch scratch;
    for (std::uint32_t i = begin; i < end; ++i)
      if (term_matches(term, index, i, scratch)) bits[i / 64] |= std::uint64_t{1} << (i % 64);
  });
}

// bits must already hold one word per 64 entries, and it is cleared first. The all case, and not_
// by flipping, can set bits past entry_count in the last word.
void QueryMatcher::node_bits(const Node& node, const Index& index, std::vector<std::uint64_t>& bits) const {
  std::fill(bits.begin(), bits.end(), 0);
  switch (node.op) {
    case Expr::Op::all:
      std::fill(bits.begin(), bits.end(), ~std::uint64_t{0});
      return;
    case Expr::Op::term:
      term_bits(terms_[node.term], index, bits);
      return;
    case Expr::Op::not_:
      node_bits(node.operands[0], index, bits);
      for (auto& w : bits) w = ~w;
      return;
    case Expr::Op::and_:
    case Expr::Op::or_: {
      // part is reused for each further operand and folded into bits with & or |.
      std::vector<std::uint64_t> part(bits.size());
      node_bits(node.operands[0], index, bits);
      for (std::size_t k = 1; k < node.operands.size(); ++k) {
        node_bits(node.operands[k], index, part);
        if (node.op == Expr::Op::and_)
          for (std::size_t w = 0; w < bits.size(); ++w) bits[w] &= part[w];
        else
          for (std::size_t w = 0; w < bits.size(); ++w) bits[w] |= part[w];
      }
      return;
    }
  }
}

// Sizes bits to (entry_count + 63) / 64 words, so 130 entries give 3. It then keeps only the
// entries set in the index's searchable bits.
void QueryMatcher::match_all(const Index& index, std::vector<std::uint64_t>& bits) const {
  bits.assign((index.entry_count() + 63) / 64, 0);
  node_bits(root_, index, bits);
  const std::vector<std::uint64_t>& searchable = index.searchable_bits();
  for (std::size_t w = 0; w < bits.size(); ++w) bits[w] &= searchable[w];
}

}  // namespace quillmere
