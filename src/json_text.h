// Writing JSON texts and base64, for the payloads the host sends to the page.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// `text` as a JSON string literal with standard escaping: quote and backslash escaped, control
// characters as \b \f \n \r \t or \u00XX, everything else as is. Bytes that are not valid UTF-8
// (a folder name on Linux may hold any bytes) become U+FFFD, so the result is always valid JSON.
std::string json_quote(std::string_view text);

// RFC 4648 base64 with the standard alphabet and "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);

}  // namespace quillmere
