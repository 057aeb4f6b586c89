// The first byte picks a reader, the rest is its input. A reader may refuse its input only
// with HttpError 400; any other exception, or a result that breaks its contract, aborts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/byte_range.h"
#include "http/http_util.h"
#include "http/requests.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void read_range(std::string_view input) {
  // Eight bytes of file size (kept small so ends are often hit), then the header.
  uint64_t size = 0;
  for (size_t i = 0; i < 8 && i < input.size(); ++i) size = size * 7 + static_cast<uint8_t>(input[i]);
  size %= 4096;
  auto range = quillmere::parse_byte_range(input.size() > 8 ? input.substr(8) : "", size);
  if (range.kind == quillmere::ByteRange::Kind::part)
    check(range.first <= range.last && range.last < size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 5) {
      case 0: read_range(input); break;
      case 1: quillmere::read_login_request(input); break;
      case 2: quillmere::read_open_request(input); break;
      case 3: check(!quillmere::read_clipboard_request(input).files.empty()); break;
      default: {
        auto request = quillmere::read_icons_request(input);
        check(request.size >= 8 && request.size <= 512 && request.paths.size() <= quillmere::kMaxIconPaths);
      }
    }
  } catch (const quillmere::HttpError& e) {
    check(e.status() == 400);
  }
  return 0;
}
