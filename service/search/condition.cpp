/*
 * Turns the JSON body of a search into a checked Condition, and turns a Condition into a text key
 * built from the fields that decide matching. read() passes each field through small readers. A
 * reader returns the default when the field is absent or null, and throws FieldError naming the
 * field when its type or value is wrong. read_condition() catches that error, and any
 * nlohmann::json exception, and returns the message instead of a Condition. match_key() writes out
 * every match-deciding field, leaving out sorting and the start/end window.
 */
#include "search/condition.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "index/text_fold.h"

namespace quillmere {
namespace {

using nlohmann::json;

// A separate type lets read_condition() tell these errors apart from json library exceptions.
// Their text already begins with the field name, so it is passed on without a prefix.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& field, const std::string& what) { throw FieldError(field + ": " + what); }

// Absent and null are treated alike: both give nullptr, so every reader falls back to its default
// for an explicit null.
const json* field(const json& body, const char* name) {
  auto it = body.find(name);
  return it == body.end() || it->is_null() ? nullptr : &*it;
}

std::string read_string(const json& body, const char* name, std::string fallback) {
  const json* v = field(body, name);
  if (!v) return fallback;
  if (!v->is_string()) fail(name, "must be a string");
  return v->get<std::string>();
}

bool read_bool(const json& body, const char* name, bool fallback) {
  const json* v = field(body, name);
  if (!v) return fallback;
  if (!v->is_boolean()) fail(name, "must be true or false");
  return v->get<bool>();
}

// Accepts a JSON integer, or a float with no fractional part. For example, 42 and 42.0 both give
// 42, while 42.5, NaN or 1e19 fail. An unsigned value above INT64_MAX is refused before the
// conversion to int64.
std::optional<std::int64_t> read_integer(const json& body, const char* name) {
  const json* v = field(body, name);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) {
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      fail(name, "is out of range");
    return v->get<std::int64_t>();
  }
  if (v->is_number_float()) {
    double d = v->get<double>();
    // The 9.2e18 bound keeps the value below INT64_MAX (about 9.22e18), so the cast stays in
    // range.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  fail(name, "must be an integer");
}

std::optional<double> read_number(const json& body, const char* name) {
  const json* v = field(body, name);
  if (!v) return std::nullopt;
  // Any JSON number, integer or float, is read as a double.
  if (!v->is_number()) fail(name, "must be a number");
  return v->get<double>();
}

// Absent or null means wildcard; any string other than the two names fails.
MatchMode read_mode(const json& body, const char* name) {
  std::string mode = read_string(body, name, "wildcard");
  if (mode == "wildcard") return MatchMode::wildcard;
  if (mode == "regex") return MatchMode::regex;
  fail(name, "must be \"wildcard\" or \"regex\"");
}

// Fields are read in a fixed order, so when several are wrong the error names the first one
// checked.
Condition read(const json& body) {
  if (!body.is_object()) throw FieldError("condition: must be a JSON object");
  Condition c;
  c.search_content = read_string(body, "search_content", "");
  c.mode = read_mode(body, "mode");
  c.case_sensitive = read_bool(body, "case_sensitive", false);

  std::string search_by = read_string(body, "search_by", "name");
  if (search_by == "name") c.search_by = SearchBy::name;
  else if (search_by == "full_path") c.search_by = SearchBy::full_path;
  else fail("search_by", "must be \"name\" or \"full_path\"");

  std::string sort_by = read_string(body, "sort_by", "modified");
  if (sort_by == "name") c.sort_by = SortKey::name;
  else if (sort_by == "full_path") c.sort_by = SortKey::full_path;
  else if (sort_by == "size") c.sort_by = SortKey::size;
  else if (sort_by == "modified") c.sort_by = SortKey::modified;
  else if (sort_by == "ext") c.sort_by = SortKey::ext;
  else fail("sort_by", "must be one of \"name\", \"full_path\", \"size\", \"modified\", \"ext\"");
  c.sort_asc = read_bool(body, "sort_asc", false);

  // When content_plugin is present, an empty list means the text itself. Otherwise plugin_base is
  // on only if the list holds an empty string: ["pinyin"] searches only the pinyin form, while
  // ["", "pinyin"] searches both. When it is absent, plugin_base keeps its default of true.
  if (const json* plugins = field(body, "content_plugin")) {
    if (!plugins->is_array()) fail("content_plugin", "must be a list of strings");
    c.plugin_base = plugins->empty();
    for (const json& p : *plugins) {
      if (!p.is_string()) fail("content_plugin", "must be a list of strings");
      const std::string& name = p.get_ref<const std::string&>();
      if (name.empty()) c.plugin_base = true;
      else if (name == "pinyin") c.plugin_pinyin = true;
      else if (name == "pinyin_first_letter") c.plugin_initials = true;
      else fail("content_plugin", "unknown plugin \"" + name + "\"");
    }
  }

  // kind defaults to 0, and any value outside 0..2 fails.
  std::int64_t kind = read_integer(body, "kind").value_or(0);
  if (kind < 0 || kind > 2) fail("kind", "must be 0, 1 or 2");
  c.kind = static_cast<int>(kind);
  c.start = read_integer(body, "start").value_or(0);
  if (c.start < 0) fail("start", "must not be negative");
  // end defaults to start + 9, an inclusive window of ten entries: start 20 gives end 29. An end
  // below start passes this check.
  c.end = read_integer(body, "end").value_or(c.start + 9);
  if (c.end < 0) fail("end", "must not be negative");

  // An empty path string leaves path unset, the same as an absent one.
  if (const json* p = field(body, "path")) {
    if (!p->is_string()) fail("path", "must be a string");
    if (!p->get_ref<const std::string&>().empty()) c.path = p->get<std::string>();
  }
  c.path_mode = read_mode(body, "path_mode");

  // Each flag is false when missing or null, and its error names it as wildcard_param.<flag>.
  if (const json* w = field(body, "wildcard_param")) {
    if (!w->is_object()) fail("wildcard_param", "must be an object");
    auto flag = [&](const char* name) {
      auto it = w->find(name);
      if (it == w->end() || it->is_null()) return false;
      if (!it->is_boolean()) fail(std::string("wildcard_param.") + name, "must be true or false");
      return it->get<bool>();
    };
    c.wildcard.match_prefix = flag("match_prefix");
    c.wildcard.match_suffix = flag("match_suffix");
    c.wildcard.match_whole_word = flag("match_whole_word");
    c.wildcard.match_diacritics = flag("match_diacritics");
    c.wildcard.ignore_punctuation = flag("ignore_punctuation");
    c.wildcard.ignore_whitespace = flag("ignore_whitespace");
  }

  // Extensions are trimmed of leading dots and spaces and of trailing spaces, then lower-cased
  // with marks stripped, so " .JPG " becomes "jpg". An entry that trims to nothing is dropped.
  if (const json* e = field(body, "ext")) {
    if (!e->is_array()) fail("ext", "must be a list of strings");
    for (const json& x : *e) {
      if (!x.is_string()) fail("ext", "must be a list of strings");
      std::string_view s = x.get_ref<const std::string&>();
      while (!s.empty() && (s.front() == '.' || s.front() == ' ')) s.remove_prefix(1);
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      if (!s.empty()) c.ext.push_back(text::folded(s, text::kLower | text::kStripMarks));
    }
  }
  c.modified_left = read_integer(body, "modified_left");
  c.modified_right = read_integer(body, "modified_right");
  c.size_left = read_number(body, "size_left");
  c.size_right = read_number(body, "size_right");
  return c;
}

}  // namespace

// Field and json errors never escape: they come back in error, with condition empty. Exceptions of
// any other type pass through.
ConditionRead read_condition(const nlohmann::json& body) {
  try {
    return {read(body), {}};
  } catch (const FieldError& e) {
    return {std::nullopt, e.what()};
  } catch (const nlohmann::json::exception& e) {
    return {std::nullopt, std::string("condition: ") + e.what()};
  }
}

// Every string part is written as length:text, so ext {"ab","c"} gives 2:ab1:c while {"a","bc"}
// gives 1:a2:bc.
std::string match_key(const Condition& c) {
  // Strings are length-prefixed so that no two conditions share a key.
  std::string key;
  auto add = [&key](std::string_view part) {
    key += std::to_string(part.size());
    key += ':';
    key += part;
  };
  add(c.search_content);
  // An unset path is written 1:0, which no set path produces; path "0", for example, becomes 2:10.
  add(c.path ? "1" + *c.path : "0");
  for (const auto& e : c.ext) add(e);
  // Optional numbers print as their value, or as '-' when unset.
  auto number = [](const auto& v) { return v ? std::to_string(*v) : std::string("-"); };
  const WildcardParam& w = c.wildcard;
  char flags[32];
  // Fourteen one-digit fields follow. Each value is 0, 1 or 2, so the digits cannot run together,
  // and 14 digits fit the 32-byte buffer.
  std::snprintf(flags, sizeof flags, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d", static_cast<int>(c.mode), c.case_sensitive,
                static_cast<int>(c.search_by), c.plugin_base, c.plugin_pinyin, c.plugin_initials, c.kind,
                static_cast<int>(c.path_mode), w.match_prefix, w.match_suffix, w.match_whole_word,
                w.match_diacritics, w.ignore_punctuation, w.ignore_whitespace);
  key += '|';
  key += flags;
  key += '|' + number(c.modified_left) + '|' + number(c.modified_right);
  char sizes[96];
  // %a prints each double in exact hexadecimal, so sizes that differ in any bit give different
  // keys. The leading has_value digit tells an unset bound from a bound of 0.
  std::snprintf(sizes, sizeof sizes, "|%d%a|%d%a", c.size_left.has_value(), c.size_left.value_or(0.0),
                c.size_right.has_value(), c.size_right.value_or(0.0));
  key += sizes;
  key += std::to_string(c.ext.size());
  return key;
}

}  // namespace quillmere
