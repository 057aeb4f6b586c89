// The last match set computed on one Index snapshot, so that paging through the same query
// (only start/end or the sort changing) skips the matching pass. Owned by the snapshot, so a
// fresh snapshot starts with an empty cache.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillmere {

struct MatchSet {
  std::vector<std::uint64_t> bits;  // bit i: entry i matches
  std::uint64_t count = 0;
};

struct MatchCache {
  std::mutex mutex;
  std::string key;
  std::shared_ptr<const MatchSet> matches;
};

}  // namespace quillmere
