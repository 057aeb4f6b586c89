/*
 * Compresses large JSON answers with gzip when the client allows it. compress_json_answer() checks
 * the answer, marks it as varying by Accept-Encoding, asks accepts_gzip() about the request and
 * swaps in the output of gzip().
 */
#include "http/compression.h"

#include <zlib.h>

#include <cstdlib>

#include "util/text.h"

namespace quillmere {
namespace {

// Whether the Accept-Encoding list names gzip with a quality above 0.
bool accepts_gzip(const std::string& accept) {
  std::size_t at = 0;
  while (at < accept.size()) {
    std::size_t end = accept.find(',', at);
    if (end == std::string::npos) end = accept.size();
    std::string_view item(accept.data() + at, end - at);
    at = end + 1;
    std::size_t semi = item.find(';');
    std::string_view coding = trim_ows(item.substr(0, semi));
    // Items are taken in order and the first that names gzip or * decides: gzip;q=0.5 accepts,
    // gzip;q=0 refuses.
    if (coding != "gzip" && coding != "*") continue;
    if (semi == std::string_view::npos) return true;
    std::string_view params = item.substr(semi + 1);
    std::size_t q = params.find("q=");
    if (q == std::string_view::npos) return true;
    return std::strtod(std::string(params.substr(q + 2)).c_str(), nullptr) > 0;  // q=0 refuses it
  }
  return false;
}

}  // namespace

std::optional<std::string> gzip(std::string_view text, int level) {
  z_stream stream{};
  // 15 window bits + 16: a gzip header and trailer rather than zlib's.
  if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  // deflateBound is the largest output the input can give, so one deflate call with Z_FINISH can
  // finish the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

void compress_json_answer(const httplib::Request& req, httplib::Response& res) {
  if (res.get_header_value("Content-Type") != kJsonType || res.has_header("Content-Encoding") ||
      res.body.size() < kMinCompressedBytes)
    return;
  // Vary is set even when gzip is not used, because the answer still depends on Accept-Encoding
  // and caches must not hand one client's form to another; httplib keeps headers in a multimap, so
  // the old value is erased before the merged one is set.
  std::string vary = res.get_header_value("Vary");
  res.headers.erase("Vary");
  res.set_header("Vary", vary.empty() ? "Accept-Encoding" : vary + ", Accept-Encoding");
  if (!accepts_gzip(req.get_header_value("Accept-Encoding"))) return;
  if (auto packed = gzip(res.body, 1)) {
    res.body = std::move(*packed);
    res.set_header("Content-Encoding", "gzip");
    // Runs after the library has set the length of the answer as it was.
    res.headers.erase("Content-Length");
    res.set_header("Content-Length", std::to_string(res.body.size()));
  }
}

}  // namespace quillmere
