// The query expression syntax: terms joined by the tokens <and>, <or>, <not>, <left>, <right>
// (what the client's rewrite makes of spaces, "&", "|", "!", "(" and ")").
//
//   expression := or
//   or         := and { "<or>" and }
//   and        := unary { ["<and>"] unary }     two operands side by side are joined by <and>
//   unary      := "<not>" unary | "<left>" expression ["<right>"] | term
//
// So <not> binds tighter than <and>, which binds tighter than <or>. A term is the text between
// tokens, taken as it is (spaces included). The parser is forgiving, because the client sends a
// query on every keystroke: repeated <and> count once, an operator with a missing operand
// drops out, a missing <right> is supplied at the end and a stray <right> is ignored. An
// expression without any term matches everything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct Expr {
  enum class Op { term, all, and_, or_, not_ };
  Op op = Op::all;
  std::string text;             // for a term
  std::vector<Expr> operands;   // for and_, or_ (two or more) and not_ (one)
};

struct ExprParse {
  std::optional<Expr> expr;
  std::string error;  // set when expr is empty
};

// Nesting deeper than kMaxExprDepth (groups and <not>) is refused with an error.
inline constexpr int kMaxExprDepth = 64;
ExprParse parse_expression(std::string_view text);

// Every term of e, in order.
void collect_terms(const Expr& e, std::vector<const Expr*>& out);

}  // namespace quillmere
