/*
 * Folds and classifies UTF-8 names using Unicode tables built lazily from UnicodeData.txt. ASCII
 * bytes are classified and lowered inline, so pure-ASCII work never touches the tables. Other
 * bytes are decoded by next_code_point, dropped by class, reduced to a base letter, lowered, and
 * re-encoded by append_utf8. The tables are sorted vectors searched by binary search. tables()
 * builds them under call_once, so concurrent first callers wait for one load.
 */
#include "index/text_fold.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <vector>

namespace quillmere::text {
namespace {

enum CharClass : std::uint8_t { kOther = 0, kWord = 1, kMark = 2, kPunct = 3, kSpace = 4 };

struct Range {
  char32_t first, last;
  CharClass cls;
};

// lower and base must be sorted by their first member for find_in. classes must be sorted and
// non-overlapping for the upper_bound lookup in class_of.
struct Tables {
  std::vector<std::pair<char32_t, char32_t>> lower;  // sorted by code point
  std::vector<std::pair<char32_t, char32_t>> base;   // decomposes to this base letter
  std::vector<Range> classes;                        // sorted, non-overlapping
};

// Only the first letter of the category decides, so "Lu" and "Nd" both give kWord. Among Z only
// "Zs" is space, so "Zl" and "Zp" give kOther.
CharClass class_of_category(std::string_view cat) {
  if (cat.empty()) return kOther;
  switch (cat[0]) {
    case 'L': case 'N': return kWord;
    case 'M': return kMark;
    case 'P': return kPunct;
    case 'Z': return cat == "Zs" ? kSpace : kOther;
    default: return kOther;
  }
}

// Shifts in four bits per character, so any non-hex character counts as a zero digit. "00E9" gives
// 0xE9, and an empty field gives 0.
char32_t parse_hex(std::string_view s) {
  char32_t v = 0;
  for (char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<char32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') v |= static_cast<char32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') v |= static_cast<char32_t>(c - 'a' + 10);
  }
  return v;
}

// Binary search on the pair's first member. Returns a pointer to the mapped value, or null when cp
// has no entry.
template <typename Map>
const char32_t* find_in(const Map& map, char32_t cp) {
  auto it = std::lower_bound(map.begin(), map.end(), cp,
                             [](const auto& p, char32_t v) { return p.first < v; });
  return it != map.end() && it->first == cp ? &it->second : nullptr;
}

// If the file cannot be opened, the first getline fails and every table stays empty. The fields
// used are 0 (code point), 1 (name), 2 (category), 5 (decomposition) and 13 (simple lowercase).
Tables load_tables() {
  Tables t;
  std::ifstream in("/usr/share/unicode/UnicodeData.txt");
  std::string line;
  std::vector<std::pair<char32_t, std::vector<char32_t>>> decompositions;
  char32_t range_first = 0;
  while (std::getline(in, line)) {
    std::string_view fields[15];
    std::size_t n = 0, pos = 0;
    std::string_view l(line);
    while (n < 15) {
      std::size_t semi = l.find(';', pos);
      fields[n++] = l.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
      if (semi == std::string_view::npos) break;
      pos = semi + 1;
    }
    // A line with fewer than 14 fields has no lowercase column to read.
    if (n < 14) continue;
    char32_t cp = parse_hex(fields[0]);
    CharClass cls = class_of_category(fields[2]);
    // A "First>" row only records where a range starts. The matching "Last>" row then adds
    // first..cp as one class range.
    if (fields[1].ends_with(", First>")) {
      range_first = cp;
      continue;
    }
    char32_t first = fields[1].ends_with(", Last>") ? range_first : cp;
    // ASCII is skipped because class_of answers it inline. Contiguous runs of one class merge: if
    // the last range ends at 0x17F with kWord and 0x180 is kWord, that range is extended to 0x180.
    if (cp >= 0x80 && cls != kOther) {
      if (!t.classes.empty() && t.classes.back().cls == cls && t.classes.back().last + 1 == first)
        t.classes.back().last = cp;
      else
        t.classes.push_back({first, cp, cls});
    }
    if (cp >= 0x80 && !fields[13].empty()) t.lower.emplace_back(cp, parse_hex(fields[13]));
    std::string_view decomposition = fields[5];
    // Decompositions starting with '<' are compatibility mappings and are ignored. The canonical
    // ones are split on spaces into hex code points.
    if (cp >= 0x80 && !decomposition.empty() && decomposition[0] != '<') {
      std::vector<char32_t> parts;
      std::size_t p = 0;
      while (p < decomposition.size()) {
        std::size_t sp = decomposition.find(' ', p);
        parts.push_back(parse_hex(decomposition.substr(p, sp == std::string_view::npos ? sp : sp - p)));
        if (sp == std::string_view::npos) break;
        p = sp + 1;
      }
      decompositions.emplace_back(cp, std::move(parts));
    }
  }
  // Uses t directly, since the global class_of would call tables() again while its call_once is
  // still running.
  auto class_of = [&t](char32_t cp) {
    auto it = std::upper_bound(t.classes.begin(), t.classes.end(), cp,
                               [](char32_t v, const Range& r) { return v < r.first; });
    return it != t.classes.begin() && cp <= std::prev(it)->last ? std::prev(it)->cls : kOther;
  };
  // A character whose canonical decomposition is a base followed only by combining marks
  // reduces to that base (recursively: U+1EA4 -> U+00C2 -> 'A').
  std::sort(decompositions.begin(), decompositions.end());
  auto first_of = [&](char32_t cp) -> const std::vector<char32_t>* {
    auto it = std::lower_bound(decompositions.begin(), decompositions.end(), cp,
                               [](const auto& d, char32_t v) { return d.first < v; });
    return it != decompositions.end() && it->first == cp ? &it->second : nullptr;
  };
  for (const auto& [cp, parts] : decompositions) {
    // Every part after the first must be a non-ASCII mark. A one-part decomposition passes
    // trivially. A decomposition whose first part is itself a mark yields no base.
    bool marks_only = std::all_of(parts.begin() + 1, parts.end(),
                                  [&](char32_t m) { return m < 0x80 ? false : class_of(m) == kMark; });
    if (!marks_only || class_of(parts[0]) == kMark) continue;
    char32_t b = parts[0];
    // Follows the first part of each further decomposition for at most four steps, stopping when b
    // has none.
    for (int depth = 0; depth < 4; ++depth) {
      const auto* next = first_of(b);
      if (!next) break;
      b = (*next)[0];
    }
    t.base.emplace_back(cp, b);
  }
  // base needs no sort because it is built in order from the already sorted decompositions.
  std::sort(t.lower.begin(), t.lower.end());
  return t;
}

const Tables& tables() {
  static std::once_flag once;
  static Tables t;
  std::call_once(once, [] { t = load_tables(); });
  return t;
}

// \t..\r covers code points 9 to 13. Returns kOther for non-ASCII code points when the tables are
// empty.
CharClass class_of(char32_t cp) {
  if (cp < 0x80) {
    if ((cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) return kWord;
    if (cp == ' ' || (cp >= '\t' && cp <= '\r')) return kSpace;
    // ASCII punctuation in the P* categories ($ + < = > ^ ` | ~ are symbols, S*).
    static constexpr std::string_view punct = "!\"#%&'()*,-./:;?@[\\]_{}";
    return punct.find(static_cast<char>(cp)) != std::string_view::npos ? kPunct : kOther;
  }
  const auto& classes = tables().classes;
  // The range just before the first one starting after cp covers cp only if cp <= its last. Gaps
  // give kOther.
  auto it = std::upper_bound(classes.begin(), classes.end(), cp,
                             [](char32_t v, const Range& r) { return v < r.first; });
  return it != classes.begin() && cp <= std::prev(it)->last ? std::prev(it)->cls : kOther;
}

}  // namespace

// Precondition: i < s.size(). The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3,
// 11110xxx is 4, anything else is 0. A truncated sequence or a non-10xxxxxx continuation byte
// returns the lead byte alone and advances one byte. "\xC3\xA9" gives (0x03 << 6) | 0x29 = 0xE9
// and advances by 2.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len <= 1 || i + len > s.size()) {
    ++i;
    return c;
  }
  // 0x7F >> len keeps the lead byte's payload bits: 5 bits for len 2, 4 for len 3, 3 for len 4.
  char32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char cont = byte(i + k);
    if ((cont >> 6) != 2) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (cont & 0x3F);
  }
  i += len;
  return cp;
}

void append_utf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ASCII takes a fast path that only looks at a class when punctuation or white space is to be
// dropped.
void fold(std::string_view s, unsigned flags, std::string& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      if (flags & (kDropPunctuation | kDropWhitespace)) {
        CharClass cls = class_of(c);
        if ((cls == kPunct && (flags & kDropPunctuation)) || (cls == kSpace && (flags & kDropWhitespace)))
          continue;
      }
      out += (flags & kLower) && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
      continue;
    }
    std::size_t before = i;
    char32_t cp = next_code_point(s, i);
    // A failed decode leaves a value of 0x80..0xFF. append_utf8 would write that as two bytes, so
    // the raw byte is appended to keep the round trip.
    if (i == before + 1 && cp >= 0x80) {  // an invalid byte: kept as it is
      out += static_cast<char>(cp);
      continue;
    }
    CharClass cls = class_of(cp);
    if ((cls == kMark && (flags & kStripMarks)) || (cls == kPunct && (flags & kDropPunctuation)) ||
        (cls == kSpace && (flags & kDropWhitespace)))
      continue;
    // The base mapping runs before lowering, so U+1EA4 reduces to 'A' and kLower then makes it
    // 'a'.
    if (flags & kStripMarks) {
      if (const char32_t* b = find_in(tables().base, cp)) cp = *b;
    }
    if (flags & kLower) {
      if (cp < 0x80) {
        if (cp >= 'A' && cp <= 'Z') cp += 32;
      } else if (cp == 0x17F) {
        cp = 's';  // long s: no lower-case mapping of its own, but the same letter as s for any-case matching
      } else if (const char32_t* l = find_in(tables().lower, cp)) {
        cp = *l;
      }
    }
    append_utf8(cp, out);
  }
}

// Reserving s.size() is only an estimate, since folding can shorten or lengthen the text.
std::string folded(std::string_view s, unsigned flags) {
  std::string out;
  out.reserve(s.size());
  fold(s, flags, out);
  return out;
}

// Marks count as word characters, so a combining accent does not split a word.
bool is_word_char(char32_t cp) {
  CharClass cls = class_of(cp);
  return cls == kWord || cls == kMark;
}

bool is_han(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x20000 && cp <= 0x323AF) || (cp >= 0xF900 && cp <= 0xFAFF);
}

// Invalid bytes decode as values below 0x100, which is_han rejects.
bool has_han(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    if (is_han(next_code_point(s, i))) return true;
  }
  return false;
}

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace quillmere::text
