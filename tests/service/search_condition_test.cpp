// Reading conditions and expressions: malformed conditions are refused naming the field, and
// the expression syntax parses with its precedence.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "search/expression.h"
#include "search/search.h"

namespace quillmere {
namespace {

using nlohmann::json;

// Lisp-like rendering of a parsed expression, for comparing trees.
std::string show(const Expr& e) {
  // ALL stands for the empty expression, terms are quoted, and and/or/not print their operands
  // inside parentheses.
  switch (e.op) {
    case Expr::Op::all: return "ALL";
    case Expr::Op::term: return "'" + e.text + "'";
    default: break;
  }
  std::string out = e.op == Expr::Op::and_ ? "(and" : e.op == Expr::Op::or_ ? "(or" : "(not";
  for (const Expr& o : e.operands) out += " " + show(o);
  return out + ")";
}

TEST(ExpressionTest, ParsesTheRewrittenSyntax) {
  // The cases expect <and> to bind tighter than <or>, repeated operators to collapse, a double
  // <not> to cancel, an unclosed <left> to close at the end, adjacent parts to join as <and>,
  // leading or trailing operators to be dropped, and spaces or unknown tags such as <AND> to stay
  // part of a term.
  const std::pair<const char*, const char*> cases[] = {
      {"", "ALL"},
      {"report", "'report'"},
      {"a<and>b", "(and 'a' 'b')"},
      {"a<and><and><and>b", "(and 'a' 'b')"},
      {"a<or>b<and>c", "(or 'a' (and 'b' 'c'))"},
      {"a<and>b<or>c", "(or (and 'a' 'b') 'c')"},
      {"<not>a<and>b", "(and (not 'a') 'b')"},
      {"<not><left>a<or>b<right>", "(not (or 'a' 'b'))"},
      {"<not><not>a", "'a'"},
      {"<not><and>a", "(not 'a')"},
      {"<left>a<or>b<right><and>c", "(and (or 'a' 'b') 'c')"},
      {"<left>a<or>b<right>c", "(and (or 'a' 'b') 'c')"},
      {"<left>a<or>b", "(or 'a' 'b')"},
      {"a<right><or>b", "(and 'a' 'b')"},
      {"a<or>", "'a'"},
      {"<or>a<and>", "'a'"},
      {"<not>", "ALL"},
      {"<left><right>", "ALL"},
      {"two words", "'two words'"},
      {"<AND>a<an", "'<AND>a<an'"},
  };
  for (const auto& [text, tree] : cases) {
    ExprParse parsed = parse_expression(text);
    ASSERT_TRUE(parsed.expr) << text;
    EXPECT_EQ(show(*parsed.expr), tree) << text;
  }
}

TEST(ExpressionTest, DeepNestingIsRefused) {
  std::string deep;
  // kMaxExprDepth + 2 opening groups must be refused with an error naming search_content, while
  // half the limit is still accepted.
  for (int i = 0; i <= kMaxExprDepth + 1; ++i) deep += "<left>";
  ExprParse parsed = parse_expression(deep + "a");
  EXPECT_FALSE(parsed.expr);
  EXPECT_NE(parsed.error.find("search_content"), std::string::npos);
  std::string ok;
  for (int i = 0; i < kMaxExprDepth / 2; ++i) ok += "<left>";
  EXPECT_TRUE(parse_expression(ok + "a").expr);
}

struct MalformedCase {
  json condition;
  // The error must begin with this field name followed by ':'.
  const char* field;  // the error must start with this
};

TEST(ConditionTest, MalformedConditionsAreBadRequestsNamingTheField) {
  // Covers wrong JSON types, unknown names for mode, sort_by and content_plugin, kind values
  // outside the range or not integers, negative or fractional start and end, nested fields named
  // with a dotted path, and invalid regexes blamed on the field that holds the pattern.
  const MalformedCase cases[] = {
      {json::array(), "condition"},
      {"text", "condition"},
      {{{"search_content", 5}}, "search_content"},
      {{{"mode", "glob"}}, "mode"},
      {{{"mode", true}}, "mode"},
      {{{"case_sensitive", "true"}}, "case_sensitive"},
      {{{"search_by", "content"}}, "search_by"},
      {{{"sort_by", "date"}}, "sort_by"},
      {{{"sort_asc", 1}}, "sort_asc"},
      {{{"content_plugin", "pinyin"}}, "content_plugin"},
      {{{"content_plugin", {"wubi"}}}, "content_plugin"},
      {{{"content_plugin", {1}}}, "content_plugin"},
      {{{"kind", 3}}, "kind"},
      {{{"kind", -1}}, "kind"},
      {{{"kind", "2"}}, "kind"},
      {{{"kind", 1.5}}, "kind"},
      {{{"start", -1}}, "start"},
      {{{"start", "0"}}, "start"},
      {{{"end", -5}}, "end"},
      {{{"end", 9.5}}, "end"},
      {{{"path", 7}}, "path"},
      {{{"path", "x"}, {"path_mode", "exact"}}, "path_mode"},
      {{{"wildcard_param", true}}, "wildcard_param"},
      {{{"wildcard_param", {{"match_prefix", "yes"}}}}, "wildcard_param.match_prefix"},
      {{{"ext", "pdf"}}, "ext"},
      {{{"ext", {"pdf", 3}}}, "ext"},
      {{{"modified_left", "2024-01-01"}}, "modified_left"},
      {{{"modified_right", 1.25}}, "modified_right"},
      {{{"size_left", "1"}}, "size_left"},
      {{{"size_right", false}}, "size_right"},
      {{{"search_content", "[a-"}, {"mode", "regex"}}, "search_content"},
      {{{"path", "(x"}, {"path_mode", "regex"}}, "path"},
  };
  // An empty index is enough, because each case is refused before any matching takes place.
  Index empty;
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.condition.dump());
    SearchOutcome out = run_search(empty, c.condition);
    EXPECT_EQ(out.status, 400);
    ASSERT_TRUE(out.body.contains("error"));
    std::string error = out.body["error"];
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(std::string(c.field) + ":", 0), 0u) << error;
  }
}

TEST(ConditionTest, InvalidRegexErrorSaysWhy) {
  Index empty;
  SearchOutcome out = run_search(empty, {{"search_content", "report[0-9"}, {"mode", "regex"}});
  ASSERT_EQ(out.status, 400);
  std::string error = out.body["error"];
  EXPECT_NE(error.find("invalid regular expression"), std::string::npos) << error;
  // The error quotes the pattern it refused.
  EXPECT_NE(error.find("report[0-9"), std::string::npos) << error;
  // The same text is a fine wildcard term.
  EXPECT_EQ(run_search(empty, {{"search_content", "report[0-9"}}).status, 200);
}

TEST(ConditionTest, AbsentFieldsTakeTheirDefaults) {
  Index empty;
  SearchOutcome out = run_search(empty, json::object());
  ASSERT_EQ(out.status, 200);
  // With every field absent, an empty index gives total 0 and an empty data array.
  EXPECT_EQ(out.body, (json{{"total", 0}, {"data", json::array()}}));
}

}  // namespace
}  // namespace quillmere
