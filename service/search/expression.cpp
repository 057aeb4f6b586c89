/*
 * Parses query text into an Expr tree by recursive descent. tokenize() splits the text into
 * operator tokens and the raw terms between them. Parser walks that list with a single position:
 * parse_or calls parse_and, which calls parse_unary, and parse_unary calls parse_or again for a
 * group. combine() merges operands into flat and/or nodes and drops missing ones. Too much nesting
 * throws TooDeep, which parse_expression turns into an error text.
 */
#include "search/expression.h"

#include <stdexcept>

namespace quillmere {
namespace {

enum class Tok { term, and_, or_, not_, left, right, end };

struct Token {
  Tok kind;
  std::string_view text;
};

// Only the five exact spellings are operators; any other '<' stays in the term. For example,
// "a<b<or>c" gives term "a<b", then <or>, then term "c". The list always ends with Tok::end, which
// lets peek() stop the parsers.
std::vector<Token> tokenize(std::string_view s) {
  static constexpr std::pair<std::string_view, Tok> kTokens[] = {
      {"<and>", Tok::and_}, {"<or>", Tok::or_}, {"<not>", Tok::not_}, {"<left>", Tok::left}, {"<right>", Tok::right}};
  std::vector<Token> out;
  std::size_t term_start = 0, i = 0;
  while (i < s.size()) {
    bool matched = false;
    if (s[i] == '<') {
      for (const auto& [spelling, kind] : kTokens) {
        if (s.compare(i, spelling.size(), spelling) == 0) {
          if (i > term_start) out.push_back({Tok::term, s.substr(term_start, i - term_start)});
          out.push_back({kind, spelling});
          i += spelling.size();
          term_start = i;
          matched = true;
          break;
        }
      }
    }
    if (!matched) ++i;
  }
  if (s.size() > term_start) out.push_back({Tok::term, s.substr(term_start)});
  out.push_back({Tok::end, {}});
  return out;
}

struct TooDeep : std::runtime_error {
  TooDeep() : std::runtime_error("search_content: expression is nested too deeply") {}
};

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // Parts separated by a stray <right> are joined with and, so "a<right>b" means a and b.
  std::optional<Expr> parse_all() {
    std::optional<Expr> result;
    // A stray <right> at the top level ends nothing; skip it and go on.
    for (;;) {
      std::optional<Expr> part = parse_or(0);
      result = combine(Expr::Op::and_, std::move(result), std::move(part));
      if (peek() == Tok::end) return result;
      ++pos_;  // the stray <right>
    }
  }

 private:
  Tok peek() const { return tokens_[pos_].kind; }

  // A missing side leaves the other unchanged. An operand joined to a node of the same op is
  // appended to it, so a<and>b<and>c becomes one and node with three operands, not nested pairs.
  static std::optional<Expr> combine(Expr::Op op, std::optional<Expr> a, std::optional<Expr> b) {
    if (!a) return b;
    if (!b) return a;
    if (a->op == op) {
      a->operands.push_back(std::move(*b));
      return a;
    }
    Expr e;
    e.op = op;
    e.operands.push_back(std::move(*a));
    e.operands.push_back(std::move(*b));
    return e;
  }

  std::optional<Expr> parse_or(int depth) {
    std::optional<Expr> result = parse_and(depth);
    while (peek() == Tok::or_) {
      ++pos_;
      result = combine(Expr::Op::or_, std::move(result), parse_and(depth));
    }
    return result;
  }

  // Loops until it meets a token that cannot start an operand. <and> tokens are skipped, so
  // operands side by side and repeated <and> both join. Returns nullopt when no operand was found.
  std::optional<Expr> parse_and(int depth) {
    std::optional<Expr> result;
    for (;;) {
      Tok t = peek();
      if (t == Tok::and_) {
        ++pos_;
        continue;
      }
      if (t != Tok::term && t != Tok::not_ && t != Tok::left) return result;
      result = combine(Expr::Op::and_, std::move(result), parse_unary(depth));
    }
  }

  // Depth grows only through <not> and groups. Double negation cancels, so <not><not>a returns a
  // itself, and a <not> with no operand gives nullopt and drops out.
  std::optional<Expr> parse_unary(int depth) {
    if (depth > kMaxExprDepth) throw TooDeep();
    Token t = tokens_[pos_];
    if (t.kind == Tok::not_) {
      ++pos_;
      while (peek() == Tok::and_) ++pos_;  // "! foo" arrives as <not><and>foo
      std::optional<Expr> operand;
      Tok next = peek();
      if (next == Tok::term || next == Tok::not_ || next == Tok::left) operand = parse_unary(depth + 1);
      if (!operand) return std::nullopt;
      if (operand->op == Expr::Op::not_) return std::move(operand->operands[0]);
      Expr e;
      e.op = Expr::Op::not_;
      e.operands.push_back(std::move(*operand));
      return e;
    }
    // A missing <right> is tolerated: the group ends wherever parse_or stops.
    if (t.kind == Tok::left) {
      ++pos_;
      std::optional<Expr> inner = parse_or(depth + 1);
      if (peek() == Tok::right) ++pos_;
      return inner;
    }
    // Reached only on a term token, because every caller checks the kind before calling.
    ++pos_;
    Expr e;
    e.op = Expr::Op::term;
    e.text = std::string(t.text);
    return e;
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

}  // namespace

// An empty query, or one with only operators, gives Expr{}: op all, which matches everything.
ExprParse parse_expression(std::string_view text) {
  try {
    Parser parser(tokenize(text));
    std::optional<Expr> e = parser.parse_all();
    if (!e) e = Expr{};
    return {std::move(e), {}};
  } catch (const TooDeep& e) {
    return {std::nullopt, e.what()};
  }
}

// Depth-first, with each parent before its children. QueryMatcher::compile numbers terms in this
// same order.
void collect_terms(const Expr& e, std::vector<const Expr*>& out) {
  if (e.op == Expr::Op::term) out.push_back(&e);
  for (const Expr& o : e.operands) collect_terms(o, out);
}

}  // namespace quillmere
