#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/log.h"

namespace quillmere {

// Session tokens: 256 random bits as 64 hex characters (safe to put unescaped in a URL
// query). Only a digest of each token is kept. Thread-safe.
class TokenStore {
 public:
  TokenStore(std::chrono::seconds ttl, Clock now);

  std::string issue();
  // True while `token` was issued here and its lifetime has not run out.
  bool is_valid(std::string_view token) const;

 private:
  void prune_locked(std::chrono::steady_clock::time_point now);

  std::chrono::seconds ttl_;
  Clock now_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> expiry_by_digest_;
};

}  // namespace quillmere
