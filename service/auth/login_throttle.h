#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "util/log.h"

namespace quillmere {

// Slows down password guessing per client address: the first `free_attempts` failures cost
// nothing; each later one locks the address out for `base` doubled per extra failure, at
// most `max`. A success clears the address. Thread-safe.
class LoginThrottle {
 public:
  LoginThrottle(int free_attempts, std::chrono::seconds base, std::chrono::seconds max, Clock now);

  // How long the address must still wait, or nothing when it may try now.
  std::optional<std::chrono::seconds> locked_for(const std::string& address) const;
  void record_failure(const std::string& address);
  void record_success(const std::string& address);

 private:
  struct Entry {
    int failures = 0;
    std::chrono::steady_clock::time_point locked_until{};
    std::chrono::steady_clock::time_point last_failure{};
  };

  int free_attempts_;
  std::chrono::seconds base_;
  std::chrono::seconds max_;
  Clock now_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace quillmere
