/*
 * Wraps libsodium for credentials: argon2id hashing and checking of passwords, a comparison whose
 * time does not depend on where the texts differ, random hex tokens and hex generic-hash digests.
 * Every entry point first calls ensure_sodium, so callers need no set-up of their own.
 */
#include "auth/password.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace quillmere {
namespace {

void ensure_sodium() {
  // The static initialiser runs sodium_init once, even with concurrent callers; a failure is
  // remembered, so every later call throws as well.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string to_hex(const unsigned char* data, size_t size) {
  // sodium_bin2hex writes a terminating NUL, so the buffer gets one extra byte, which pop_back
  // removes: 32 bytes give 64 hex characters.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), data, size);
  hex.pop_back();
  return hex;
}

}  // namespace

bool is_password_hash(std::string_view text) { return text.starts_with("$argon2id$"); }

std::string hash_password(std::string_view password) {
  ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("out of memory while hashing the password");
  // out holds the NUL-terminated hash string that libsodium wrote, and it is copied into the
  // returned std::string.
  return out;
}

bool verify_password(const std::string& hash, std::string_view password) {
  ensure_sodium();
  // Rejecting anything not starting with the argon2id prefix first means a clear-text or empty
  // stored password never verifies.
  if (!is_password_hash(hash)) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
  ensure_sodium();
  // Hash both sides first so that texts of different lengths are compared in equal time too.
  unsigned char ha[crypto_generichash_BYTES], hb[crypto_generichash_BYTES];
  crypto_generichash(ha, sizeof ha, reinterpret_cast<const unsigned char*>(a.data()), a.size(),
                     nullptr, 0);
  crypto_generichash(hb, sizeof hb, reinterpret_cast<const unsigned char*>(b.data()), b.size(),
                     nullptr, 0);
  return sodium_memcmp(ha, hb, sizeof ha) == 0;
}

std::string random_hex(size_t bytes) {
  ensure_sodium();
  std::vector<unsigned char> buffer(bytes);
  randombytes_buf(buffer.data(), buffer.size());
  return to_hex(buffer.data(), buffer.size());
}

std::string digest_hex(std::string_view text) {
  ensure_sodium();
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), nullptr, 0);
  return to_hex(out, sizeof out);
}

}  // namespace quillmere
