// run_search over a real folder tree indexed from disk: a table of conditions and the rows they
// must give, in order, with their total.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "index/index_store.h"
#include "search/pinyin.h"
#include "search/search.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// These timestamps are written onto the tree with utimensat, so the index must read back exactly
// these values.
constexpr std::int64_t kBase = 1700000000;  // seconds since 1970 for every file's mtime below
constexpr long kNanos = 123456789;          // sub-second part; FILETIME keeps it to 100 ns

// Converts an offset into FILETIME ticks: 100 ns units counted from 1601, which lie
// 116444736000000000 ticks before 1970. Offset 20 gives 116444736000000000 + 1700000020 × 10^7 +
// 1234567, with the last 89 ns dropped by the integer division.
std::int64_t ticks(std::int64_t offset) { return 116444736000000000 + (kBase + offset) * 10000000 + kNanos / 100; }

// One entry of the tree, with a path relative to the suite's temporary root.
struct Node {
  const char* path;  // ends with '/' for a folder
  std::int64_t size;
  std::int64_t mtime;  // offset from kBase
};

// Full path order of everything below: a folder before its contents, siblings by folded name.
const Node kTree[] = {
    {"a/", 0, 200},
    {"a/annual_report.txt", 300, 30},
    {"a/dup.txt", 1, 5},
    {"a/my notes.txt", 10, 60},
    {"a/notes.md", 50, 50},
    {"a/Report-2024.PDF", 200, 20},
    {"a/report.pdf", 100, 10},
    {"a/reporting.log", 0, 70},
    {"a/résumé.doc", 50, 40},
    {"b/", 0, 210},
    {"b/dup.txt", 1, 5},
    {"b/report/", 0, 220},
    {"b/report/x.pdf", 1024, 100},
    {"b/中国.md", 5, 80},
    {"b/文件.txt", 6, 90},
    {"c.txt", 7, 110},
};

// The tree is built, timestamped and indexed once per suite, and every test searches the same
// frozen snapshot.
class SearchQueryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the X's in the array itself. The resulting path is kept on the heap for the
    // whole suite.
    char pattern[] = "/tmp/quillmere-search-XXXXXX";
    root_ = new std::string(::mkdtemp(pattern));
    for (const Node& n : kTree) {
      fs::path p = fs::path(*root_) / n.path;
      // A trailing slash makes a folder. Otherwise the comma expression creates the file with a
      // temporary ofstream and yields p, and resize_file then grows the file to n.size zero bytes.
      if (std::string_view(n.path).ends_with('/'))
        fs::create_directories(p);
      else
        fs::resize_file((std::ofstream(p), p), static_cast<std::uintmax_t>(n.size));
    }
    // Times last, deepest first, so that creating children does not move a folder's time.
    for (auto it = std::rbegin(kTree); it != std::rend(kTree); ++it) {
      // Access and modification times are both set to the same instant. AT_SYMLINK_NOFOLLOW
      // applies the times to the named path itself.
      timespec times[2] = {{kBase + it->mtime, kNanos}, {kBase + it->mtime, kNanos}};
      ::utimensat(AT_FDCWD, (fs::path(*root_) / it->path).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    // The store is given the temporary root as its only root.
    store_ = new IndexStore({*root_}, nullptr);
    store_->start();
    // The store is stopped only after the initial scan is ready, so the snapshot holds the whole
    // tree.
    store_->wait_until_ready();
    store_->stop();  // a fixed snapshot for the whole suite
  }
  // The store is deleted before the folder is removed.
  static void TearDownTestSuite() {
    delete store_;
    fs::remove_all(*root_);
    delete root_;
  }

  // Defaults to full-path order, ascending, with rows 0 to 999, which covers every entry. update
  // overwrites just the keys a case supplies, so any default can be overridden.
  static SearchOutcome search(json condition) {
    json body = {{"sort_by", "full_path"}, {"sort_asc", true}, {"start", 0}, {"end", 999}};
    body.update(condition);
    return run_search(*store_->snapshot(), body);
  }
  // Strips the root and the slash after it, then adds '/' to folder rows, so rows compare directly
  // with kTree's spelling. For example, root + "/a/dup.txt" becomes "a/dup.txt".
  static std::vector<std::string> relative_paths(const json& data) {
    std::vector<std::string> out;
    for (const json& row : data) {
      std::string path = row.at("full_path");
      out.push_back(path.substr(root_->size() + 1) + (row.at("folder").get<bool>() ? "/" : ""));
    }
    return out;
  }

  // Heap pointers, set in SetUpTestSuite and freed in TearDownTestSuite. They outlive every test
  // in the suite.
  static std::string* root_;
  static IndexStore* store_;
};

std::string* SearchQueryTest::root_ = nullptr;
IndexStore* SearchQueryTest::store_ = nullptr;

struct QueryCase {
  const char* what;
  json condition;
  std::vector<std::string> rows;
};

TEST_F(SearchQueryTest, ConditionsGiveTheirRowsAndTotal) {
  // All 16 entries below the root in full-path order. The root folder itself is never a row.
  const std::vector<std::string> all = {"a/", "a/annual_report.txt", "a/dup.txt", "a/my notes.txt", "a/notes.md",
                                        "a/Report-2024.PDF", "a/report.pdf", "a/reporting.log", "a/résumé.doc",
                                        "b/", "b/dup.txt", "b/report/", "b/report/x.pdf", "b/中国.md", "b/文件.txt",
                                        "c.txt"};
  // Each case lists its rows in full-path order. For example, "<not><left>t<or>e<right>" keeps
  // only names containing neither t nor e: "a", "b", "x.pdf" and "中国.md". "b/report/" drops out
  // because it has an e, and "c.txt" because it has a t. A modified-time lower bound of ticks(20)
  // + 1 excludes "a/Report-2024.PDF", whose mtime is exactly ticks(20). A size range of 99.5 to
  // 100.5 keeps only the 100-byte "a/report.pdf".
  const QueryCase cases[] = {
      {"empty query matches everything", {{"search_content", ""}}, all},
      {"term anywhere, any case",
       {{"search_content", "report"}},
       {"a/annual_report.txt", "a/Report-2024.PDF", "a/report.pdf", "a/reporting.log", "b/report/"}},
      {"case sensitive", {{"search_content", "Report"}, {"case_sensitive", true}}, {"a/Report-2024.PDF"}},
      {"and", {{"search_content", "report<and>pdf"}}, {"a/Report-2024.PDF", "a/report.pdf"}},
      {"repeated and (\"a & b\")", {{"search_content", "report<and><and><and>pdf"}}, {"a/Report-2024.PDF", "a/report.pdf"}},
      {"or",
       {{"search_content", "pdf<or>md"}},
       {"a/notes.md", "a/Report-2024.PDF", "a/report.pdf", "b/report/x.pdf", "b/中国.md"}},
      {"and not", {{"search_content", "report<and><not>pdf"}}, {"a/annual_report.txt", "a/reporting.log", "b/report/"}},
      {"and binds tighter than or",
       {{"search_content", "notes<or>report<and>pdf"}},
       {"a/my notes.txt", "a/notes.md", "a/Report-2024.PDF", "a/report.pdf"}},
      {"groups", {{"search_content", "<left>notes<or>report<right><and>pdf"}}, {"a/Report-2024.PDF", "a/report.pdf"}},
      {"not binds tighter than and", {{"search_content", "<not>report<and>pdf"}}, {"b/report/x.pdf"}},
      {"not of a group", {{"search_content", "<not><left>t<or>e<right>"}}, {"a/", "b/", "b/report/x.pdf", "b/中国.md"}},
      {"missing right and stray right are forgiven", {{"search_content", "<right>report<and><left>pdf"}},
       {"a/Report-2024.PDF", "a/report.pdf"}},
      {"star matches the whole name", {{"search_content", "*.pdf"}},
       {"a/Report-2024.PDF", "a/report.pdf", "b/report/x.pdf"}},
      {"question mark is one character", {{"search_content", "report?pdf"}}, {"a/report.pdf"}},
      {"question mark is one Chinese character", {{"search_content", "?国.md"}}, {"b/中国.md"}},
      {"star in the middle", {{"search_content", "r*g"}}, {"a/reporting.log"}},
      {"match prefix",
       {{"search_content", "report"}, {"wildcard_param", {{"match_prefix", true}}}},
       {"a/Report-2024.PDF", "a/report.pdf", "a/reporting.log", "b/report/"}},
      {"match suffix", {{"search_content", "report"}, {"wildcard_param", {{"match_suffix", true}}}}, {"b/report/"}},
      {"match whole word",
       {{"search_content", "report"}, {"wildcard_param", {{"match_whole_word", true}}}},
       {"a/annual_report.txt", "a/Report-2024.PDF", "a/report.pdf", "b/report/"}},
      {"diacritics ignored by default", {{"search_content", "RESUME"}}, {"a/résumé.doc"}},
      {"accented term finds the plain letters too", {{"search_content", "résumé"}}, {"a/résumé.doc"}},
      {"match diacritics", {{"search_content", "resume"}, {"wildcard_param", {{"match_diacritics", true}}}}, {}},
      {"match diacritics, accented",
       {{"search_content", "RÉSUMÉ"}, {"wildcard_param", {{"match_diacritics", true}}}},
       {"a/résumé.doc"}},
      {"white space counts by default", {{"search_content", "mynotes"}}, {}},
      {"ignore whitespace", {{"search_content", "mynotes"}, {"wildcard_param", {{"ignore_whitespace", true}}}},
       {"a/my notes.txt"}},
      {"punctuation counts by default", {{"search_content", "report2024"}}, {}},
      {"ignore punctuation",
       {{"search_content", "report2024<or>annualreport"}, {"wildcard_param", {{"ignore_punctuation", true}}}},
       {"a/annual_report.txt", "a/Report-2024.PDF"}},
      {"regex, any case", {{"search_content", "^report.*\\.pdf$"}, {"mode", "regex"}},
       {"a/Report-2024.PDF", "a/report.pdf"}},
      {"regex, case sensitive",
       {{"search_content", "^report.*\\.pdf$"}, {"mode", "regex"}, {"case_sensitive", true}},
       {"a/report.pdf"}},
      {"regex ignores wildcard options",
       {{"search_content", "port"}, {"mode", "regex"}, {"wildcard_param", {{"match_prefix", true}}}},
       {"a/annual_report.txt", "a/Report-2024.PDF", "a/report.pdf", "a/reporting.log", "b/report/"}},
      {"pinyin", {{"search_content", "zhongguo"}, {"content_plugin", {"pinyin"}}}, {"b/中国.md"}},
      {"pinyin initials", {{"search_content", "wj"}, {"content_plugin", {"pinyin_first_letter"}}}, {"b/文件.txt"}},
      {"base and pinyin", {{"search_content", "wenjian<or>notes"}, {"content_plugin", {"", "pinyin"}}},
       {"a/my notes.txt", "a/notes.md", "b/文件.txt"}},
      {"base only: no pinyin", {{"search_content", "wenjian"}, {"content_plugin", {""}}}, {}},
      {"pinyin only: Chinese characters not matched as such", {{"search_content", "文件"}, {"content_plugin", {"pinyin"}}}, {}},
      {"empty plugin list is the base", {{"search_content", "文件"}, {"content_plugin", json::array()}}, {"b/文件.txt"}},
      {"full path", {{"search_content", "b/report"}, {"search_by", "full_path"}}, {"b/report/", "b/report/x.pdf"}},
      {"name does not see the folders", {{"search_content", "b/report"}}, {}},
      {"folders only", {{"search_content", "report"}, {"kind", 1}}, {"b/report/"}},
      {"files only",
       {{"search_content", "report"}, {"kind", 2}},
       {"a/annual_report.txt", "a/Report-2024.PDF", "a/report.pdf", "a/reporting.log"}},
      {"extension list", {{"kind", 2}, {"ext", {"pdf"}}}, {"a/Report-2024.PDF", "a/report.pdf", "b/report/x.pdf"}},
      {"extensions as typed: dots, case and spaces",
       {{"kind", 2}, {"ext", {".PDF", " md "}}},
       {"a/notes.md", "a/Report-2024.PDF", "a/report.pdf", "b/report/x.pdf", "b/中国.md"}},
      {"empty extension list: no filter", {{"search_content", "dup"}, {"kind", 2}, {"ext", json::array()}},
       {"a/dup.txt", "b/dup.txt"}},
      {"size bounds are inclusive",
       {{"kind", 2}, {"size_left", 50}, {"size_right", 100}},
       {"a/notes.md", "a/report.pdf", "a/résumé.doc"}},
      {"fractional size bound", {{"kind", 2}, {"size_left", 99.5}, {"size_right", 100.5}}, {"a/report.pdf"}},
      {"modified bounds are inclusive",
       {{"kind", 2}, {"modified_left", ticks(20)}, {"modified_right", ticks(40)}},
       {"a/annual_report.txt", "a/Report-2024.PDF", "a/résumé.doc"}},
      {"modified bound one tick off", {{"kind", 2}, {"modified_left", ticks(20) + 1}, {"modified_right", ticks(30)}},
       {"a/annual_report.txt"}},
      {"null counts as absent", {{"search_content", "dup"}, {"size_left", nullptr}, {"path", nullptr}},
       {"a/dup.txt", "b/dup.txt"}},
      {"path, wildcard", {{"path", "/b/"}}, {"b/dup.txt", "b/report/", "b/report/x.pdf", "b/中国.md", "b/文件.txt"}},
      {"path as an expression", {{"search_content", "dup<or>report"}, {"path", "/a/<and><not>annual"}},
       {"a/dup.txt", "a/Report-2024.PDF", "a/report.pdf", "a/reporting.log"}},
      {"path, regex", {{"path", "/a/[^/]*\\.md$"}, {"path_mode", "regex"}}, {"a/notes.md"}},
  };
  // SCOPED_TRACE labels each failure with the case's description.
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    SearchOutcome out = search(c.condition);
    // An ASSERT failure ends the whole test, so any later cases go unchecked.
    ASSERT_EQ(out.status, 200) << out.body.dump();
    EXPECT_EQ(relative_paths(out.body.at("data")), c.rows);
    // The default window covers all 16 entries, so the total must equal the number of rows
    // returned.
    EXPECT_EQ(out.body.at("total").get<std::size_t>(), c.rows.size());
  }
}

// ascending lists the suite's 13 files in ascending order for one key. Descending must be that
// list exactly reversed.
struct SortCase {
  const char* sort_by;
  std::vector<std::string> ascending;  // descending is the exact reverse
};

// The two dup.txt files share a name, a size (1) and an mtime (5), and they stay in path order
// under every key. By name, "Report-2024.PDF" comes before "report.pdf" because '-' sorts before
// '.'.
TEST_F(SearchQueryTest, EverySortKeyBothWaysWithTiesInPathOrder) {
  const SortCase cases[] = {
      {"name", {"a/annual_report.txt", "c.txt", "a/dup.txt", "b/dup.txt", "a/my notes.txt", "a/notes.md",
                "a/Report-2024.PDF", "a/report.pdf", "a/reporting.log", "a/résumé.doc", "b/report/x.pdf",
                "b/中国.md", "b/文件.txt"}},
      {"full_path", {"a/annual_report.txt", "a/dup.txt", "a/my notes.txt", "a/notes.md", "a/Report-2024.PDF",
                     "a/report.pdf", "a/reporting.log", "a/résumé.doc", "b/dup.txt", "b/report/x.pdf", "b/中国.md",
                     "b/文件.txt", "c.txt"}},
      {"size", {"a/reporting.log", "a/dup.txt", "b/dup.txt", "b/中国.md", "b/文件.txt", "c.txt", "a/my notes.txt",
                "a/notes.md", "a/résumé.doc", "a/report.pdf", "a/Report-2024.PDF", "a/annual_report.txt",
                "b/report/x.pdf"}},
      {"modified", {"a/dup.txt", "b/dup.txt", "a/report.pdf", "a/Report-2024.PDF", "a/annual_report.txt",
                    "a/résumé.doc", "a/notes.md", "a/my notes.txt", "a/reporting.log", "b/中国.md", "b/文件.txt",
                    "b/report/x.pdf", "c.txt"}},
      {"ext", {"a/résumé.doc", "a/reporting.log", "a/notes.md", "b/中国.md", "a/Report-2024.PDF", "a/report.pdf",
               "b/report/x.pdf", "a/annual_report.txt", "a/dup.txt", "a/my notes.txt", "b/dup.txt", "b/文件.txt",
               "c.txt"}},
  };
  for (const SortCase& c : cases) {
    for (bool ascending : {true, false}) {
      SCOPED_TRACE(std::string(c.sort_by) + (ascending ? " ascending" : " descending"));
      // Kind 2 restricts the rows to files, so only the 13 files take part in the sort.
      SearchOutcome out = search({{"kind", 2}, {"sort_by", c.sort_by}, {"sort_asc", ascending}});
      ASSERT_EQ(out.status, 200) << out.body.dump();
      std::vector<std::string> expected = c.ascending;
      // Reversing includes the ties, so "b/dup.txt" must come before "a/dup.txt" in every
      // descending list.
      if (!ascending) std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(relative_paths(out.body.at("data")), expected);
    }
  }
}

// Both ends of a window are inclusive. {14, 23} is cut to the last two rows, {16, 25} starts past
// the end, and {3, 2} has its end before its start. The last two give no rows.
TEST_F(SearchQueryTest, WindowsAtStartMiddleAndEndKeepTheTotal) {
  struct Window {
    std::int64_t start, end;
    std::vector<std::string> rows;
  };
  const Window windows[] = {
      {0, 2, {"a/", "a/annual_report.txt", "a/dup.txt"}},
      {7, 9, {"a/reporting.log", "a/résumé.doc", "b/"}},
      {14, 23, {"b/文件.txt", "c.txt"}},
      {15, 15, {"c.txt"}},
      {16, 25, {}},
      {3, 2, {}},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE("window " + std::to_string(w.start) + ".." + std::to_string(w.end));
    SearchOutcome out = search({{"start", w.start}, {"end", w.end}});
    ASSERT_EQ(out.status, 200);
    EXPECT_EQ(relative_paths(out.body.at("data")), w.rows);
    // The total stays at 16 whatever the window, even when no rows come back.
    EXPECT_EQ(out.body.at("total"), 16);
  }
}

// Checks every field of a file row exactly. The extension is lowercased and given without its dot,
// and the modified time is in FILETIME ticks.
TEST_F(SearchQueryTest, RowsAreFileEntries) {
  SearchOutcome out = search({{"search_content", "Report-2024"}});
  ASSERT_EQ(out.status, 200);
  ASSERT_EQ(out.body.at("data").size(), 1u);
  json expected = {{"name", "Report-2024.PDF"}, {"server_name", "local"},
                   {"full_path", *root_ + "/a/Report-2024.PDF"}, {"size", 200},
                   {"modified", ticks(20)}, {"folder", false}, {"ext", "pdf"}};
  EXPECT_EQ(out.body.at("data")[0], expected);
  // A folder row has an empty extension and keeps its own mtime, 220. This works only because
  // times were set after the folder's children were created.
  SearchOutcome folder = search({{"search_content", "report"}, {"kind", 1}});
  ASSERT_EQ(folder.body.at("data").size(), 1u);
  EXPECT_EQ(folder.body["data"][0]["folder"], true);
  EXPECT_EQ(folder.body["data"][0]["ext"], "");
  EXPECT_EQ(folder.body["data"][0]["modified"], ticks(220));
}

TEST_F(SearchQueryTest, PinyinTableComesFromTheUnicodeHanDatabase) {
  std::string out;
  // With initials off, each Han character becomes its full syllable, and every other character is
  // copied unchanged.
  append_pinyin("中国-文件.md", /*initials=*/false, out);
  EXPECT_EQ(out, "zhongguo-wenjian.md");
  // The table must hold more than 20,000 entries.
  EXPECT_GT(pinyin_table_size(), 20000u);
}

}  // namespace
}  // namespace quillmere
