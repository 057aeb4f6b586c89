/*
 * Runs one search request: reads the condition, builds or reuses the set of matching entries, and
 * returns the requested window of them in sort order as JSON. The content expression is compiled
 * into a QueryMatcher whose match_all marks every matching entry in a bit set, after which the
 * Filters clear the bits of rejected entries. The finished MatchSet is stored in the index's match
 * cache under match_key(c), so a later request with the same key skips matching. window_entries
 * then either walks the index's precomputed order or sorts the matches, whichever its estimate
 * finds cheaper.
 */
#include "search/search.h"

#include <algorithm>
#include <bit>

#include "index/match_cache.h"
#include "search/condition.h"
#include "search/matcher.h"

namespace quillmere {
namespace {

using nlohmann::json;

SearchOutcome bad_request(std::string error) { return {400, json{{"error", std::move(error)}}}; }

json file_entry(const Index& index, std::uint32_t i) {
  return json{{"name", index.name(i)},
              {"server_name", "local"},
              {"full_path", index.full_path(i)},
              {"size", index.size(i)},
              {"modified", index.modified(i)},
              {"folder", index.is_folder(i)},
              {"ext", index.ext(i)}};
}

// Kind, extension, size and date filters, then the path expression.
struct Filters {
  // Held by reference, so a Filters value must not outlive the condition it reads.
  const Condition& c;
  const QueryMatcher* path = nullptr;

  // When this is false compute_matches skips the per-entry pass entirely.
  bool any() const {
    return c.kind != 0 || !c.ext.empty() || c.size_left || c.size_right || c.modified_left || c.modified_right || path;
  }
  bool accept(const Index& index, std::uint32_t i, MatchScratch& scratch) const {
    bool folder = index.is_folder(i);
    // kind 1 keeps only folders and kind 2 only non-folders; any other value keeps both.
    if ((c.kind == 1 && !folder) || (c.kind == 2 && folder)) return false;
    if (!c.ext.empty()) {
      // An extension filter rejects folders outright, whatever their name.
      if (folder) return false;
      std::string_view ext = index.ext(i);
      if (std::find(c.ext.begin(), c.ext.end(), ext) == c.ext.end()) return false;
    }
    // Size bounds are inclusive and compared as doubles.
    double size = static_cast<double>(index.size(i));
    if (c.size_left && size < *c.size_left) return false;
    if (c.size_right && size > *c.size_right) return false;
    if (c.modified_left && index.modified(i) < *c.modified_left) return false;
    if (c.modified_right && index.modified(i) > *c.modified_right) return false;
    // The path expression is checked last, only for entries that passed every other filter.
    return !path || path->matches(index, i, scratch);
  }
};

std::shared_ptr<const MatchSet> compute_matches(const Index& index, const QueryMatcher& content, const Filters& filters) {
  auto set = std::make_shared<MatchSet>();
  content.match_all(index, set->bits);
  if (filters.any()) {
    const std::uint32_t n = index.entry_count();
    // Each block gets its own scratch, so the matcher's buffers are not shared between threads.
    parallel_blocks(n, [&](std::uint32_t begin, std::uint32_t end) {
      MatchScratch scratch;
      for (std::uint32_t w = begin / 64; w * 64 < end; ++w) {
        std::uint64_t word = set->bits[w];
        while (word) {
          // countr_zero gives the lowest set bit and the next line clears it; a word 0b1010 at w =
          // 2 yields entries 129, then 131.
          std::uint32_t i = w * 64 + static_cast<std::uint32_t>(std::countr_zero(word));
          word &= word - 1;
          if (!filters.accept(index, i, scratch)) set->bits[w] &= ~(std::uint64_t{1} << (i % 64));
        }
      }
    });
  }
  // The count is taken after filtering, so it reflects every filter.
  for (std::uint64_t w : set->bits) set->count += static_cast<std::uint64_t>(std::popcount(w));
  return set;
}

// The matches at positions first..last (inclusive) of the requested order. Walking the order
// costs about as far as the window's last match lies in it, (last + 1) * n / count steps; when
// the matches are so few that the walk would cover much of the index, sorting them is cheaper.
std::vector<std::uint32_t> window_entries(const Index& index, const MatchSet& matches, SortKey key, bool ascending,
                                          std::int64_t start, std::int64_t end) {
  std::vector<std::uint32_t> out;
  const std::uint64_t first = static_cast<std::uint64_t>(start);
  const std::uint64_t last = static_cast<std::uint64_t>(end);
  // A negative start, an end before start, or a start past the last match yields an empty window.
  if (start < 0 || end < start || first >= matches.count) return out;
  const std::uint64_t count = matches.count;
  const std::uint64_t n = index.searchable_count();
  // Estimated walk length: with n = 1,000,000, count = 1000 and last = 9 it is 10 × 1001 = 10,010
  // steps.
  const std::uint64_t walk = std::min<std::uint64_t>(n, (std::min(last, count - 1) + 1) * (n / count + 1));
  const auto& bits = matches.bits;
  // Sorting costs about count × bit_width(count) × 8: for count = 1000 that is 80,000, more than
  // 10,010, so the order is walked; for count = 10 it is 320 against a walk of the whole million,
  // so the matches are sorted.
  if (count * static_cast<std::uint64_t>(std::bit_width(count)) * 8 < walk) {
    std::vector<std::uint32_t> found;
    found.reserve(count);
    for (std::size_t w = 0; w < bits.size(); ++w)
      for (std::uint64_t word = bits[w]; word; word &= word - 1)
        found.push_back(static_cast<std::uint32_t>(w * 64 + std::countr_zero(word)));
    std::sort(found.begin(), found.end(),
              [&index, key](std::uint32_t a, std::uint32_t b) { return index.precedes(key, a, b); });
    // Descending order is the ascending sort reversed, so entries that compare equal come out
    // reversed too.
    if (!ascending) std::reverse(found.begin(), found.end());
    auto from = found.begin() + static_cast<std::ptrdiff_t>(first);
    // The window's end is clamped to the number of matches.
    auto to = found.begin() + static_cast<std::ptrdiff_t>(std::min(last + 1, count));
    return {from, to};
  }
  std::span<const std::uint32_t> order = index.order(key);
  std::uint64_t seen = 0;
  auto visit = [&](std::uint32_t i) {
    // Entries not in the set return true so the walk goes on.
    if (!(bits[i / 64] >> (i % 64) & 1)) return true;
    if (seen >= first) out.push_back(i);
    // With first = 2 and last = 4, matches 0 and 1 are skipped, 2 to 4 are kept, and the walk
    // stops when seen reaches 5.
    return ++seen <= last;
  };
  if (ascending) {
    for (std::size_t k = 0; k < order.size() && visit(order[k]); ++k) {
    }
  } else {
    for (std::size_t k = order.size(); k > 0 && visit(order[k - 1]); --k) {
    }
  }
  return out;
}

}  // namespace

SearchOutcome run_search(const Index& index, const json& body) {
  ConditionRead read = read_condition(body);
  if (!read.condition) return bad_request(read.error);
  const Condition& c = *read.condition;

  std::string key = match_key(c);
  std::shared_ptr<const MatchSet> matches;
  MatchCache& cache = index.match_cache();
  {
    // The lock only guards reading the cached pointer; matching runs outside it, so two threads
    // may compute the same set and the later store wins.
    std::lock_guard lock(cache.mutex);
    // Copying the shared_ptr keeps this set alive even if another request replaces the cache
    // entry.
    if (cache.matches && cache.key == key) matches = cache.matches;
  }
  if (!matches) {
    ExprParse content_expr = parse_expression(c.search_content);
    if (!content_expr.expr) return bad_request(content_expr.error);
    MatchOptions options;
    options.mode = c.mode;
    options.case_sensitive = c.case_sensitive;
    options.wildcard = c.wildcard;
    options.field = c.search_by;
    options.plugin_base = c.plugin_base;
    options.plugin_pinyin = c.plugin_pinyin;
    options.plugin_initials = c.plugin_initials;
    QueryMatcher content;
    if (auto error = content.compile(*content_expr.expr, options, "search_content")) return bad_request(*error);

    std::optional<QueryMatcher> path;
    if (c.path) {
      ExprParse path_expr = parse_expression(*c.path);
      if (!path_expr.expr) {
        std::string error = path_expr.error;
        // Keeps the parser's error from its first colon onward and puts "path" in place of
        // whatever preceded it.
        return bad_request("path" + error.substr(error.find(':')));
      }
      MatchOptions path_options;
      path_options.mode = c.path_mode;
      path_options.case_sensitive = c.case_sensitive;
      // The path matcher takes only case sensitivity and diacritics from the condition; its other
      // wildcard settings keep their defaults.
      path_options.wildcard.match_diacritics = c.wildcard.match_diacritics;
      path_options.field = SearchBy::full_path;
      path.emplace();
      if (auto error = path->compile(*path_expr.expr, path_options, "path")) return bad_request(*error);
    }
    Filters filters{c, path ? &*path : nullptr};
    matches = compute_matches(index, content, filters);
    std::lock_guard lock(cache.mutex);
    cache.key = std::move(key);
    cache.matches = matches;
  }

  json data = json::array();
  for (std::uint32_t i : window_entries(index, *matches, c.sort_by, c.sort_asc, c.start, c.end))
    data.push_back(file_entry(index, i));
  // total is the number of all matches, not the size of the returned window.
  return {200, json{{"total", matches->count}, {"data", std::move(data)}}};
}

}  // namespace quillmere
