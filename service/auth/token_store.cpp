/*
 * Issues random session tokens and keeps only each token's digest, mapped to its expiry. issue
 * prunes expired entries under the lock before adding the new one; is_valid hashes the presented
 * token and checks its deadline.
 */
#include "auth/token_store.h"

#include "auth/password.h"

namespace quillmere {

TokenStore::TokenStore(std::chrono::seconds ttl, Clock now) : ttl_(ttl), now_(std::move(now)) {}

std::string TokenStore::issue() {
  std::string token = random_hex(32);
  auto now = now_();
  std::lock_guard lock(mutex_);
  prune_locked(now);
  expiry_by_digest_[digest_hex(token)] = now + ttl_;
  return token;
}

bool TokenStore::is_valid(std::string_view token) const {
  if (token.empty()) return false;
  auto digest = digest_hex(token);
  auto now = now_();
  std::lock_guard lock(mutex_);
  auto it = expiry_by_digest_.find(digest);
  // A token stops being valid exactly at its deadline, the same instant prune_locked's <= test
  // removes it.
  return it != expiry_by_digest_.end() && now < it->second;
}

void TokenStore::prune_locked(std::chrono::steady_clock::time_point now) {
  std::erase_if(expiry_by_digest_, [now](const auto& entry) { return entry.second <= now; });
}

}  // namespace quillmere
