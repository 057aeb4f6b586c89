#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// True for a libsodium argon2id hash string ("$argon2id$..."), which is how passwords are kept.
bool is_password_hash(std::string_view text);

// argon2id with libsodium's interactive limits: fast enough for start-up and tests,
// still a memory-hard hash. Throws std::runtime_error when libsodium cannot allocate.
std::string hash_password(std::string_view password);

// False for a wrong password and for a hash that is not one.
bool verify_password(const std::string& hash, std::string_view password);

// Compares in time that depends only on the lengths, not on where the texts differ.
bool equal_constant_time(std::string_view a, std::string_view b);

// Hex text of `bytes` random bytes from the system's secure generator.
std::string random_hex(size_t bytes);

// Hex of a keyless BLAKE2b hash, used to keep tokens out of memory in the clear.
std::string digest_hex(std::string_view text);

}  // namespace quillmere
