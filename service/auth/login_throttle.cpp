/*
 * Tracks failed sign-ins per client address in one mutex-guarded map. record_failure counts a
 * failure and, once the free attempts are used up, sets a lock-out deadline; locked_for reports
 * the time left until that deadline; record_success drops the address's entry. Each method reads
 * the injected clock before taking the lock.
 */
#include "auth/login_throttle.h"

#include <algorithm>

namespace quillmere {
namespace {
// Bounds the table when many addresses fail: entries idle this long are forgotten first.
constexpr size_t kPruneAbove = 10000;
constexpr auto kForgetAfter = std::chrono::hours(24);
}  // namespace

LoginThrottle::LoginThrottle(int free_attempts, std::chrono::seconds base,
                             std::chrono::seconds max, Clock now)
    : free_attempts_(free_attempts), base_(base), max_(max), now_(std::move(now)) {}

std::optional<std::chrono::seconds> LoginThrottle::locked_for(const std::string& address) const {
  auto now = now_();
  std::lock_guard lock(mutex_);
  auto it = entries_.find(address);
  if (it == entries_.end() || now >= it->second.locked_until) return std::nullopt;
  // ceil rounds any fraction up, and the one-second floor keeps a lock-out ending in under a
  // second from being reported as zero while it still holds.
  auto left = std::chrono::ceil<std::chrono::seconds>(it->second.locked_until - now);
  return std::max(left, std::chrono::seconds(1));
}

void LoginThrottle::record_failure(const std::string& address) {
  auto now = now_();
  std::lock_guard lock(mutex_);
  // Pruning drops only entries whose lock-out has ended and whose last failure is over a day old.
  if (entries_.size() > kPruneAbove)
    std::erase_if(entries_, [now](const auto& e) {
      return now >= e.second.locked_until && now - e.second.last_failure > kForgetAfter;
    });
  Entry& entry = entries_[address];
  entry.failures = std::min(entry.failures + 1, 1000);
  entry.last_failure = now;
  int extra = entry.failures - free_attempts_;
  if (extra <= 0) return;
  auto lock_out = base_;
  // The first locked failure waits base, and each further one doubles it: with base 30 s and 3
  // free attempts, the fifth failure gives extra 2 and one doubling, so 60 s.
  for (int i = 1; i < extra && lock_out < max_; ++i) lock_out *= 2;
  entry.locked_until = now + std::min(lock_out, max_);
}

void LoginThrottle::record_success(const std::string& address) {
  std::lock_guard lock(mutex_);
  entries_.erase(address);
}

}  // namespace quillmere
