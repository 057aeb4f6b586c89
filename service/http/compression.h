// Compression of JSON answers. The HTTP library would compress every JSON answer itself, with
// brotli at its highest quality whenever the client accepts it: tens of milliseconds for a large
// answer (an icon batch) and a fixed cost on every small one. Instead, answers of at least
// kMinCompressedBytes are gzip-compressed at a fast level when the client accepts gzip, and the
// rest go out as they are. JSON answers carry kJsonType: the library compresses only types it
// knows by their bare name, so it leaves these alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace quillmere {

inline constexpr std::size_t kMinCompressedBytes = 1024;
inline constexpr const char* kJsonType = "application/json; charset=utf-8";

// The gzip stream of text, or nothing when zlib fails.
std::optional<std::string> gzip(std::string_view text, int level);

// Applies the policy above to a JSON answer held in res.body; called once the answer is final.
void compress_json_answer(const httplib::Request& req, httplib::Response& res);

}  // namespace quillmere
