// The fast paths must agree with the plain ones on an index large enough to use them: the bulk
// matching pass (substring scans over all names at once, narrowed by the trigram filter, split
// between threads, regex prefilter) with matching each entry on its own, and a page sorted
// directly from a few matches with the same page read off the precomputed order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>

#include "index/scanner.h"
#include "search/matcher.h"
#include "search/search.h"

namespace quillmere {
namespace {

// Builds the same index on every run: a root plus 80,000 entries under randomly chosen existing
// folders. The names mix case, accents, Han characters, separators and extensions so that folding,
// diacritics and pinyin are all exercised.
std::shared_ptr<const Index> generated_index() {
  static const char* const kWords[] = {"report", "Report", "RÉPORT", "résumé", "resume", "notes", "my notes",
                                       "annual_report", "报告", "中国", "文件", "data", "ſtar", "Ärger", "photo"};
  static const char* const kExts[] = {".pdf", ".PDF", ".txt", ".md", "", ".tar.gz"};
  // The fixed seed makes every run generate the identical tree, so a failing case can be replayed.
  std::mt19937 rng(7);
  IndexData data;
  std::uint32_t root = data.add("/data", kNoEntry, 0, 0, true);
  std::vector<std::uint32_t> folders{root};
  // The test below needs more than 65,536 searchable entries, and 80,000 generated names give it
  // room.
  for (int i = 0; i < 80000; ++i) {
    // Each name is a word, a separator, a word, the loop counter and an extension, so names never
    // repeat. For example, "report", "-", "notes", 12 and ".pdf" give "report-notes12.pdf". The
    // separator is "-" when rng() % 3 is 1 or 2, and a space when it is 0.
    std::string name = std::string(kWords[rng() % std::size(kWords)]) + (rng() % 3 ? "-" : " ") +
                       kWords[rng() % std::size(kWords)] + std::to_string(i) + kExts[rng() % std::size(kExts)];
    // About one entry in ten becomes a folder. It joins the candidate parents, so later entries
    // can nest below it. A parent is always created before its children.
    bool folder = rng() % 10 == 0;
    std::uint32_t id = data.add(name, folders[rng() % folders.size()], i, i, folder);
    if (folder) folders.push_back(id);
  }
  return Index::build(std::move(data));
}

// One matching case. absent means the expression is expected to match nothing at all.
struct FastPathCase {
  const char* expression;
  MatchOptions options;
  // When this is false, the case must match at least one entry, so no check can pass vacuously on
  // an empty result.
  bool absent = false;  // no entry holds it
};

// The one pinyin flag turns on both the full-pinyin and the initials plugins. base decides whether
// names are still matched as written.
MatchOptions with(MatchMode mode, bool case_sensitive, WildcardParam w = {}, bool pinyin = false,
                  bool base = true) {
  MatchOptions o;
  o.mode = mode;
  o.case_sensitive = case_sensitive;
  o.wildcard = w;
  o.plugin_pinyin = pinyin;
  o.plugin_initials = pinyin;
  o.plugin_base = base;
  return o;
}

// Every non-root entry must get the same verdict from match_all's bitset as from matches() called
// on that entry alone.
TEST(SearchFastPathTest, BulkPassAgreesWithEntryByEntryMatching) {
  auto index = generated_index();
  // Guards the premise: a smaller index might never take the bulk paths under test.
  ASSERT_GT(index->searchable_count(), 65536u);
  const auto wc = MatchMode::wildcard;
  const auto re = MatchMode::regex;
  const FastPathCase cases[] = {
      {"report", with(wc, false)},
      {"report", with(wc, true)},
      {"RÉPORT", with(wc, true, {.match_diacritics = true})},
      {"résumé", with(wc, false, {.match_diacritics = true})},
      {"Report", with(wc, true, {.match_diacritics = true})},
      {"star", with(wc, false)},
      {"report", with(wc, false, {.match_prefix = true})},
      {"pdf", with(wc, false, {.match_suffix = true})},
      {"report", with(wc, false, {.match_whole_word = true})},
      {"mynotes", with(wc, false, {.ignore_whitespace = true})},
      {"baogao<or>zg", with(wc, false, {}, /*pinyin=*/true)},
      {"wenjian", with(wc, false, {}, /*pinyin=*/true, /*base=*/false)},
      {"report<and><not>pdf<or>中国", with(wc, false)},
      {"*.tar.gz", with(wc, false)},
      {"report.*\\.pdf$", with(re, false)},
      {"report.*\\.pdf$", with(re, true)},
      {"(notes|data)[0-9]+\\.md", with(re, false)},
      {"^s", with(re, false)},
      // Rare and absent texts: the trigram filter rules out most blocks.
      {"report7777", with(wc, false)},
      {"Report777", with(wc, true)},
      {"qzxj", with(wc, false), /*absent=*/true},
      {"data1234<or>notes4321", with(wc, false)},
      {"résumé-data7", with(wc, false, {.match_diacritics = true})},
      {"md", with(wc, false)},
      {"photo1\\d*\\.txt", with(re, false)},
  };
  for (const FastPathCase& c : cases) {
    SCOPED_TRACE(c.expression);
    QueryMatcher matcher;
    ExprParse parsed = parse_expression(c.expression);
    ASSERT_TRUE(parsed.expr);
    // Each case must compile, with compile returning a false value.
    ASSERT_FALSE(matcher.compile(*parsed.expr, c.options, "search_content"));
    std::vector<std::uint64_t> bits;
    // The result holds one bit per entry: bit i % 64 of word i / 64. Entry 130, for instance, sits
    // in word 2, bit 2.
    matcher.match_all(*index, bits);
    MatchScratch scratch;
    std::size_t mismatches = 0, matches = 0;
    for (std::uint32_t i = 0; i < index->entry_count(); ++i) {
      // The root entry's bit is never compared.
      if (index->is_root(i)) continue;
      bool one = matcher.matches(*index, i, scratch);
      bool bulk = (bits[i / 64] >> (i % 64)) & 1;
      // Disagreements are counted rather than asserted one by one, so a failing case reports a
      // single total instead of thousands of lines.
      mismatches += one != bulk;
      matches += one;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(matches == 0, c.absent);
  }
}

// Each adjacent pair in the precomputed order must be strictly ordered by precedes, one way and
// not the other. Two entries the order treats as equal would therefore fail.
TEST(SearchFastPathTest, PrecedesAgreesWithEveryOrder) {
  auto index = generated_index();
  for (SortKey key : {SortKey::name, SortKey::full_path, SortKey::size, SortKey::modified, SortKey::ext}) {
    SCOPED_TRACE(static_cast<int>(key));
    auto order = index->order(key);
    std::size_t wrong = 0;
    // Writing k + 1 < size keeps the loop empty on an empty order, with no unsigned underflow.
    for (std::size_t k = 0; k + 1 < order.size(); ++k)
      wrong += !index->precedes(key, order[k], order[k + 1]) || index->precedes(key, order[k + 1], order[k]);
    EXPECT_EQ(wrong, 0u);
  }
}

// Pages of a query with few matches (sorted directly) and of one with many (read off the order)
// against the matches filtered from the order, for every key, both directions and several windows.
TEST(SearchFastPathTest, PagesOfFewAndManyMatchesFollowTheOrder) {
  auto index = generated_index();
  // The array is indexed by SortKey's integer value, so it must list the keys in the enum's order.
  const std::string names[] = {"name", "full_path", "size", "modified", "ext"};  // by SortKey
  // "report777" matches only a few generated names, and "notes" matches many. This gives
  // run_search both of its ways of building a page.
  for (const char* query : {"report777", "notes"}) {
    QueryMatcher matcher;
    ExprParse parsed = parse_expression(query);
    // The request body below passes no matching options. The expected list therefore assumes
    // run_search defaults to case-insensitive wildcard matching.
    ASSERT_FALSE(matcher.compile(*parsed.expr, with(MatchMode::wildcard, false), "search_content"));
    MatchScratch scratch;
    for (SortKey key : {SortKey::name, SortKey::full_path, SortKey::size, SortKey::modified, SortKey::ext}) {
      std::vector<std::string> expected;
      // Expected rows are the matching entries taken in the precomputed ascending order, recorded
      // as full paths.
      for (std::uint32_t i : index->order(key))
        if (matcher.matches(*index, i, scratch)) expected.push_back(index->full_path(i));
      // Four or more matches keep every window meaningful, and keep all.size() - 2 from wrapping.
      ASSERT_GT(expected.size(), 3u);
      for (bool ascending : {true, false}) {
        std::vector<std::string> all = expected;
        // A descending page must be the exact reverse of the ascending one, including the order of
        // ties.
        if (!ascending) std::reverse(all.begin(), all.end());
        // Both ends of a window are inclusive. {0, 9} is the first ten rows and {2, 4} is three
        // rows. The last window starts at the second-to-last match and ends beyond the total, so
        // it must be cut to two rows.
        const std::pair<std::size_t, std::size_t> windows[] = {{0, 9}, {2, 4}, {all.size() - 2, all.size() + 5}};
        for (auto [start, end] : windows) {
          SCOPED_TRACE(std::string(query) + " " + names[static_cast<int>(key)] + (ascending ? " asc " : " desc ") +
                       std::to_string(start));
          nlohmann::json body = {{"search_content", query}, {"sort_by", names[static_cast<int>(key)]},
                                 {"sort_asc", ascending}, {"start", start}, {"end", end}};
          SearchOutcome outcome = run_search(*index, body);
          ASSERT_EQ(outcome.status, 200) << outcome.body.dump();
          // The total counts every match, whatever window was requested.
          EXPECT_EQ(outcome.body["total"], all.size());
          std::vector<std::string> got;
          for (const auto& row : outcome.body["data"]) got.push_back(row["full_path"]);
          // The end is inclusive, so the expected slice ends at end + 1, capped at the match
          // count. For example, {2, 4} gives elements 2, 3 and 4.
          std::vector<std::string> want(all.begin() + static_cast<std::ptrdiff_t>(start),
                                        all.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, all.size())));
          EXPECT_EQ(got, want);
        }
      }
    }
  }
}

// Opens each folder as a directory descriptor. /proc and /sys must be reported as pseudo file
// systems and /tmp must not.
TEST(SearchFastPathTest, PseudoFileSystemsAreRecognised) {
  const std::pair<const char*, bool> cases[] = {{"/proc", true}, {"/sys", true}, {"/tmp", false}};
  for (const auto& [path, pseudo] : cases) {
    int fd = ::open(path, O_RDONLY | O_DIRECTORY);
    // All three folders must exist and open. Otherwise the case is a setup failure rather than a
    // wrong answer.
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(is_pseudo_file_system(fd), pseudo) << path;
    ::close(fd);
  }
}

}  // namespace
}  // namespace quillmere
