// Unicode helpers for matching and sorting names: UTF-8 decoding, case folding, removal of
// diacritics, and the character classes the search options need. Tables come from the Unicode
// Character Database (/usr/share/unicode/UnicodeData.txt), read once on first use; without that
// file only ASCII is folded and classified.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::text {

// Decodes the code point at s[i] and advances i. Invalid bytes decode as themselves (one byte each)
// so that any byte string round-trips through fold().
char32_t next_code_point(std::string_view s, std::size_t& i);
void append_utf8(char32_t cp, std::string& out);

enum FoldFlags : unsigned {
  kLower = 1,        // simple lower-case mapping (and long s to s)
  kStripMarks = 2,   // canonical decomposition reduced to its base letter; combining marks dropped
  kDropPunctuation = 4,  // general categories P* removed
  kDropWhitespace = 8,   // white space (Zs and ASCII controls \t \n \v \f \r) removed
};

// Appends s to out, transformed by flags. With flags 0 it copies.
void fold(std::string_view s, unsigned flags, std::string& out);
std::string folded(std::string_view s, unsigned flags);

// A word character is a letter, mark or digit (general categories L*, M*, N*); everything else
// separates words.
bool is_word_char(char32_t cp);
bool is_han(char32_t cp);  // CJK unified ideographs, including the extensions
bool has_han(std::string_view s);
bool is_ascii(std::string_view s);

}  // namespace quillmere::text
