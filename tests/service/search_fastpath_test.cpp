// The bulk matching pass (substring scans over all names at once, split between threads, regex
// prefilter) must agree entry for entry with matching each entry on its own, on an index large
// enough to be split.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>

#include "index/scanner.h"
#include "search/matcher.h"

namespace quillmere {
namespace {

std::shared_ptr<const Index> generated_index() {
  static const char* const kWords[] = {"report", "Report", "RÉPORT", "résumé", "resume", "notes", "my notes",
                                       "annual_report", "报告", "中国", "文件", "data", "ſtar", "Ärger", "photo"};
  static const char* const kExts[] = {".pdf", ".PDF", ".txt", ".md", "", ".tar.gz"};
  std::mt19937 rng(7);
  IndexData data;
  std::uint32_t root = data.add("/data", kNoEntry, 0, 0, true);
  std::vector<std::uint32_t> folders{root};
  for (int i = 0; i < 80000; ++i) {
    std::string name = std::string(kWords[rng() % std::size(kWords)]) + (rng() % 3 ? "-" : " ") +
                       kWords[rng() % std::size(kWords)] + std::to_string(i) + kExts[rng() % std::size(kExts)];
    bool folder = rng() % 10 == 0;
    std::uint32_t id = data.add(name, folders[rng() % folders.size()], i, i, folder);
    if (folder) folders.push_back(id);
  }
  return Index::build(std::move(data));
}

struct FastPathCase {
  const char* expression;
  MatchOptions options;
};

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

TEST(SearchFastPathTest, BulkPassAgreesWithEntryByEntryMatching) {
  auto index = generated_index();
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
  };
  for (const FastPathCase& c : cases) {
    SCOPED_TRACE(c.expression);
    QueryMatcher matcher;
    ExprParse parsed = parse_expression(c.expression);
    ASSERT_TRUE(parsed.expr);
    ASSERT_FALSE(matcher.compile(*parsed.expr, c.options, "search_content"));
    std::vector<std::uint64_t> bits;
    matcher.match_all(*index, bits);
    MatchScratch scratch;
    std::size_t mismatches = 0, matches = 0;
    for (std::uint32_t i = 0; i < index->entry_count(); ++i) {
      if (index->is_root(i)) continue;
      bool one = matcher.matches(*index, i, scratch);
      bool bulk = (bits[i / 64] >> (i % 64)) & 1;
      mismatches += one != bulk;
      matches += one;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(matches, 0u);
  }
}

TEST(SearchFastPathTest, PseudoFileSystemsAreRecognised) {
  const std::pair<const char*, bool> cases[] = {{"/proc", true}, {"/sys", true}, {"/tmp", false}};
  for (const auto& [path, pseudo] : cases) {
    int fd = ::open(path, O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(is_pseudo_file_system(fd), pseudo) << path;
    ::close(fd);
  }
}

}  // namespace
}  // namespace quillmere
