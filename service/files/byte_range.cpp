/*
 * Turns a Range header into one inclusive byte span, the whole file or unsatisfiable, reading the
 * numbers of a single bytes=first-last or bytes=-suffix spec with number().
 */
#include "files/byte_range.h"

#include <charconv>
#include <optional>

#include "util/text.h"

namespace quillmere {
namespace {

// Accepts only a full run of decimal digits; a sign, trailing text or a value too large for 64
// bits gives nothing.
std::optional<uint64_t> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

ByteRange parse_byte_range(std::string_view header, uint64_t size) {
  ByteRange whole;
  header = trim_ows(header);
  if (!header.starts_with("bytes=")) return whole;
  std::string_view spec = trim_ows(header.substr(6));
  if (spec.find(',') != std::string_view::npos) return whole;
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  std::string_view first_text = trim_ows(spec.substr(0, dash));
  std::string_view last_text = trim_ows(spec.substr(dash + 1));

  if (first_text.empty()) {  // suffix: the last N bytes
    auto count = number(last_text);
    if (!count) return whole;
    if (*count == 0 || size == 0) return {ByteRange::Kind::unsatisfiable};
    // A suffix longer than the file takes all of it: bytes=-500 on a 200-byte file gives 0 to 199.
    uint64_t n = *count < size ? *count : size;
    return {ByteRange::Kind::part, size - n, size - 1};
  }
  auto first = number(first_text);
  if (!first) return whole;
  std::optional<uint64_t> last = size == 0 ? 0 : size - 1;
  if (!last_text.empty()) {
    last = number(last_text);
    if (!last || *last < *first) return whole;  // syntactically invalid: ignore the header
  }
  if (*first >= size) return {ByteRange::Kind::unsatisfiable};
  // An open or overlong end is clamped to the last byte: bytes=100- on a 150-byte file gives 100
  // to 149.
  return {ByteRange::Kind::part, *first, *last < size ? *last : size - 1};
}

}  // namespace quillmere
