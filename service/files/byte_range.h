#pragma once

#include <cstdint>
#include <string_view>

namespace quillmere {

// What to send for a `Range` header against a file of `size` bytes. Only single byte ranges
// are honoured; anything else that is not an error (several ranges, another unit, a header
// that does not parse) is answered with the whole file, which HTTP allows.
struct ByteRange {
  enum class Kind { whole, part, unsatisfiable } kind = Kind::whole;
  uint64_t first = 0;  // inclusive, for `part`
  uint64_t last = 0;   // inclusive, for `part`
};

ByteRange parse_byte_range(std::string_view header, uint64_t size);

}  // namespace quillmere
