/*
 * Implements the reader with one cursor, pos_, over the borrowed text. Each read_*, begin_* and
 * next_* call skips white space, consumes exactly one token or value and leaves pos_ after it. The
 * caller drives the structure: begin_object then next_member before each member value, or
 * begin_array then next_element before each element, with peek_kind choosing which reader to call.
 * Every error goes through fail(), which turns a byte offset into a line and column and throws
 * JsonError. skip_value reuses the same calls with its own stack.
 */
#include "json_reader.h"

#include <vector>

namespace quillmere {

TextPosition position_of(std::string_view text, std::size_t offset) {
  TextPosition position;
  const std::size_t end = offset < text.size() ? offset : text.size();
  for (std::size_t i = 0; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((byte & 0xC0) != 0x80) {  // continuation bytes belong to the character before
      ++position.column;
    }
  }
  return position;
}

// Accepts only the well-formed UTF-8 ranges: leads C2..DF, E0..EF and F0..F4, with a narrower
// second-byte range after E0, ED, F0 and F4. C0, C1, F5..FF and stray continuation bytes fail at
// their own offset. Example: "ab\xC3" returns 2, and "\xED\xA0\x80" returns 0.
std::size_t first_invalid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      if (b0 == 0xE0) low = 0xA0;   // overlong
      if (b0 == 0xED) high = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      if (b0 == 0xF0) low = 0x90;   // overlong
      if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return i;
    }
    // A truncated sequence fails at its lead byte, and this check also keeps the reads of bytes
    // i+1 onwards inside the text.
    if (i + length > text.size()) return i;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    if (b1 < low || b1 > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// The line and column are computed only here, so reading that succeeds never pays for counting
// lines.
void JsonReader::fail(const std::string& message, std::size_t offset) const {
  const TextPosition at = position_of(text_, offset);
  throw JsonError(message + " at line " + std::to_string(at.line) + " column " +
                  std::to_string(at.column));
}

const char* JsonReader::describe(Kind kind) {
  switch (kind) {
    case Kind::kObject: return "an object";
    case Kind::kArray: return "an array";
    case Kind::kString: return "a string";
    case Kind::kNumber: return "a number";
    case Kind::kBool: return "a boolean";
    case Kind::kNull: return "null";
    case Kind::kEnd: return "the end of the input";
    case Kind::kInvalid: break;
  }
  return "no JSON value";
}

void JsonReader::skip_ws() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // Only the four JSON white-space characters are skipped; anything else, a form feed included,
    // stops here and then reads as kInvalid.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

char JsonReader::peek_char() {
  skip_ws();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool JsonReader::at_end() {
  skip_ws();
  return pos_ >= text_.size();
}

// Classifies by the first character only. For example "tx" is reported as kBool, and the error
// comes later from read_bool.
JsonReader::Kind JsonReader::peek_kind() {
  skip_ws();
  if (pos_ >= text_.size()) return Kind::kEnd;
  switch (text_[pos_]) {
    case '{': return Kind::kObject;
    case '[': return Kind::kArray;
    case '"': return Kind::kString;
    case 't':
    case 'f': return Kind::kBool;
    case 'n': return Kind::kNull;
    case '-': return Kind::kNumber;
    default:
      return text_[pos_] >= '0' && text_[pos_] <= '9' ? Kind::kNumber : Kind::kInvalid;
  }
}

// expect goes through at_end, which skips white space, so the end of input gets its own message
// rather than "expected".
void JsonReader::expect(char c, const char* what) {
  if (at_end()) fail(std::string("unexpected end of input, expected ") + what);
  if (text_[pos_] != c) fail(std::string("expected ") + what);
  ++pos_;
}

void JsonReader::read_literal(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) fail("expected a JSON value");
  pos_ += word.size();
}

bool JsonReader::read_bool() {
  skip_ws();
  // Anything that is not "true" goes on to the "false" check, so "tru" fails with "expected a JSON
  // value" at the value's first byte.
  if (text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    return true;
  }
  read_literal("false");
  return false;
}

void JsonReader::read_null() {
  skip_ws();
  read_literal("null");
}

// Keeps the JSON grammar: no '+' sign, no leading zero before more digits, and at least one digit
// after '.' and in the exponent. Only the integer part is accumulated into magnitude; fraction and
// exponent digits are kept only in text.
JsonNumber JsonReader::read_number() {
  skip_ws();
  JsonNumber number;
  const std::size_t start = pos_;
  auto digit_at = [&](std::size_t i) { return i < text_.size() && text_[i] >= '0' && text_[i] <= '9'; };
  if (pos_ < text_.size() && text_[pos_] == '-') {
    number.negative = true;
    ++pos_;
  }
  if (!digit_at(pos_)) fail("invalid number");
  if (text_[pos_] == '0') {
    ++pos_;
    // This error points at the start of the number, minus sign included, rather than at the second
    // digit.
    if (digit_at(pos_)) fail("invalid number: leading zero", start);
  } else {
    while (digit_at(pos_)) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      // magnitude*10+digit exceeds UINT64_MAX exactly when magnitude > (UINT64_MAX-digit)/10.
      // Example: 18446744073709551615 fits, while ...616 sets overflow. The flag stays set, and
      // magnitude keeps wrapping after it.
      if (number.magnitude > (UINT64_MAX - digit) / 10) number.overflow = true;
      number.magnitude = number.magnitude * 10 + digit;
      ++pos_;
    }
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    number.integer = false;
    ++pos_;
    if (!digit_at(pos_)) fail("invalid number: expected a digit after the decimal point");
    while (digit_at(pos_)) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    number.integer = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!digit_at(pos_)) fail("invalid number: expected a digit in the exponent");
    while (digit_at(pos_)) ++pos_;
  }
  // A view into the borrowed text, valid only as long as that text.
  number.text = text_.substr(start, pos_ - start);
  return number;
}

// Reads exactly four hex digits in either case and leaves pos_ after them.
std::uint32_t JsonReader::read_hex4() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i, ++pos_) {
    if (pos_ >= text_.size()) fail("unexpected end of input in a string");
    const char c = text_[pos_];
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
    else fail("invalid \\u escape");
  }
  return value;
}

namespace {

// cp is at most 0x10FFFF and never a surrogate, because read_string joins surrogate pairs and
// rejects lone halves. Example: U+00E9 gives C3 A9.
void append_utf8(std::string& out, std::uint32_t cp) {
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

}  // namespace

std::string JsonReader::read_string() {
  skip_ws();
  expect('"', "a string");
  std::string out;
  while (true) {
    if (pos_ >= text_.size()) fail("unexpected end of input in a string");
    const char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return out;
    }
    // Bytes of 0x80 and above are copied unchanged; this reader does no UTF-8 check of its own.
    if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
    if (c != '\\') {
      out += c;
      ++pos_;
      continue;
    }
    const std::size_t escape_at = pos_;
    ++pos_;
    if (pos_ >= text_.size()) fail("unexpected end of input in a string");
    const char e = text_[pos_++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t cp = read_hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone surrogate in a \\u escape", escape_at);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (text_.substr(pos_, 2) != "\\u") fail("lone surrogate in a \\u escape", escape_at);
          pos_ += 2;
          const std::uint32_t low = read_hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate in a \\u escape", escape_at);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        break;
      }
      default:
        fail("invalid escape", escape_at);
    }
  }
}

JsonReader::Container JsonReader::begin_object() {
  skip_ws();
  expect('{', "an object");
  return {};
}

JsonReader::Container JsonReader::begin_array() {
  skip_ws();
  expect('[', "an array");
  return {};
}

// The first call accepts no comma and later calls require one, so "[,1]" and "[1 2]" fail. After
// "[1," a ']' fails in the next value read rather than here.
bool JsonReader::next_separator(char close, Container& container) {
  skip_ws();
  if (pos_ >= text_.size()) fail("unexpected end of input");
  if (text_[pos_] == close) {
    ++pos_;
    return false;
  }
  if (container.first) {
    container.first = false;
  } else {
    expect(',', close == '}' ? "`,` or `}`" : "`,` or `]`");
  }
  return true;
}

bool JsonReader::next_member(Container& object, std::string* name, std::size_t* name_offset) {
  if (!next_separator('}', object)) return false;
  skip_ws();
  // At the end of input this check passes, and read_string's expect reports the end of input
  // instead.
  if (pos_ < text_.size() && text_[pos_] != '"') fail("expected a member name");
  *name_offset = pos_;
  *name = read_string();
  skip_ws();
  expect(':', "`:`");
  return true;
}

bool JsonReader::next_element(Container& array) { return next_separator(']', array); }

void JsonReader::skip_scalar() {
  switch (peek_kind()) {
    case Kind::kString: read_string(); break;
    case Kind::kNumber: read_number(); break;
    case Kind::kBool: read_bool(); break;
    case Kind::kNull: read_null(); break;
    case Kind::kEnd: fail("unexpected end of input, expected a JSON value");
    default: fail("expected a JSON value");
  }
}

// A value with no containers is skipped by the first pass. Example: "[[1],2]" pushes two entries,
// skips 1, pops the inner entry at its ']', then stops at ',' to read 2. An empty "{}" is pushed
// and popped in the same pass.
void JsonReader::skip_value() {
  // Open containers, innermost last: the closing bracket each one waits for.
  struct Open {
    char close;
    Container state;
  };
  std::vector<Open> open;
  while (true) {
    const Kind kind = peek_kind();
    if (kind == Kind::kObject) {
      open.push_back({'}', begin_object()});
    } else if (kind == Kind::kArray) {
      open.push_back({']', begin_array()});
    } else {
      skip_scalar();
    }
    // Close every container that ends here; stop at the next value to read.
    while (!open.empty()) {
      Open& top = open.back();
      bool more;
      if (top.close == '}') {
        std::string name;
        std::size_t name_offset;
        more = next_member(top.state, &name, &name_offset);
      } else {
        more = next_element(top.state);
      }
      if (more) break;
      open.pop_back();
    }
    if (open.empty()) return;
  }
}

}  // namespace quillmere
