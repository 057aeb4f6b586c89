// Any bytes as the body of a name search: JSON parsing, the condition reader and the whole
// search over a small index. Nothing may crash or hang; the answer is 200 or 400.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "sample_index.h"
#include "search/search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  nlohmann::json body = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) return 0;
  quillmere::SearchOutcome out = quillmere::run_search(*quillmere::fuzzing::sample_index(), body);
  if (out.status != 200 && out.status != 400) __builtin_trap();
  if (out.status == 400 && !out.body.contains("error")) __builtin_trap();
  if (out.status == 200 && !out.body.at("data").is_array()) __builtin_trap();
  return 0;
}
