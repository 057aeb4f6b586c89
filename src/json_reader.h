// A small strict JSON reader that reads values in place, so a typed record can be read member
// by member with exact positions in its errors. It keeps no tree; skip_value() walks nested
// values with a heap stack, so deep nesting cannot overflow the call stack.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmere {

// Thrown by JsonReader; what() ends with " at line L column C".
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JsonNumber {
  bool integer = true;      // no fraction and no exponent
  bool negative = false;
  bool overflow = false;    // the integer part does not fit 64 bits
  std::uint64_t magnitude = 0;
  std::string_view text;    // as written
};

// Where a position in the text lies: line and column counted from 1, columns in characters.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};
TextPosition position_of(std::string_view text, std::size_t offset);

// Offset of the first byte that is not part of a valid UTF-8 sequence, or npos.
std::size_t first_invalid_utf8(std::string_view text);

class JsonReader {
 public:
  enum class Kind { kObject, kArray, kString, kNumber, kBool, kNull, kEnd, kInvalid };

  // `text` must outlive the reader.
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Skips white space and tells what the next value is.
  Kind peek_kind();
  std::size_t offset() const { return pos_; }
  bool at_end();  // only white space remains

  std::string read_string();
  JsonNumber read_number();
  bool read_bool();
  void read_null();
  void skip_value();

  // An open object or array. begin_*() consumes the opening bracket; next_*() consumes a
  // separator or the closing bracket and returns false once the container has ended.
  struct Container {
    bool first = true;
  };
  Container begin_object();
  // Reads the next member name and its ":"; false at "}".
  bool next_member(Container& object, std::string* name, std::size_t* name_offset);
  Container begin_array();
  bool next_element(Container& array);

  // Throws JsonError with `message` and the position of `offset`.
  [[noreturn]] void fail(const std::string& message, std::size_t offset) const;
  [[noreturn]] void fail(const std::string& message) const { fail(message, pos_); }

  static const char* describe(Kind kind);

 private:
  void skip_ws();
  char peek_char();
  void expect(char c, const char* what);
  void read_literal(std::string_view word);
  void skip_scalar();
  std::uint32_t read_hex4();
  // Reads the separator before a member or element; false when `close` ended the container.
  bool next_separator(char close, Container& container);

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace quillmere
