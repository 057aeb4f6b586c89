// Name search over an Index snapshot: reads a SearchCondition (the JSON body of /api/search),
// matches, filters, sorts and cuts the requested window.
#pragma once

#include <nlohmann/json.hpp>

#include "index/index.h"

namespace quillmere {

struct SearchOutcome {
  int status = 200;     // 200: body is {"total": n, "data": [FileEntry...]}
  nlohmann::json body;  // 400: body is {"error": "<field>: <what is wrong>"}
};

// Pure apart from a small per-snapshot cache of the last match set (so paging through one query
// does not rematch). Safe to call from many threads on the same Index.
SearchOutcome run_search(const Index& index, const nlohmann::json& condition);

}  // namespace quillmere
